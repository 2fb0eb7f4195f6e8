// The game's sound output on the browser's audio thread: the page posts the
// mix in chunks (Float32Array pairs), and this processor plays them in order.
// The page keeps only a little queued, just enough to last until the game's
// next frame mixes more, so a sound starts soon after the frame that wanted it.
//
// Messages from the page: {left, right, onset, press} a chunk (onset: the
// index where a sound starts after silence, press: when the key that started
// it went down, -1 when none); {idle: true} the game stands still (a message
// box, a pause, a hidden page), so running dry is no dropout.
// Messages to the page: {played, at, dropouts, underruns} when silence had to
// be played (played: the frames of data played until the context's frame at;
// underruns: times the queue ran dry, dropouts: those of them that cut a
// sound short, which the player hears);
// {onsetFrame, press} when the marked sample is played; {hungry: true} when
// the queue runs low while the game plays (its frame is late), once a time.
'use strict';

// More than this queued is dropped from the front, so sound stays in time
// when the page flooded the queue (the virtual clock mixes faster than real time).
const kMaxQueuedFrames = 8192;
const kQuiet = 64 / 32768;  // quieter than this, a sample counts as silence

class SternhatzOutput extends AudioWorkletProcessor {
  // options.processorOptions.lowFrames: with less queued, the page is asked for
  // more (a little more than the browser renders at one go).
  constructor(options) {
    super();
    this.lowFrames = options.processorOptions.lowFrames;
    this.chunks = [];
    this.offset = 0;  // into chunks[0]
    this.queued = 0;
    this.played = 0;  // frames of data played
    this.underruns = 0;  // times the queue ran dry while the game was playing
    this.dropouts = 0;  // those of them that cut a sound short
    this.loud = false;  // the last sample played was not silence
    this.asked = false;  // the page was asked for more since the queue ran low
    this.playing = false;  // data came since the last idle
    this.dryQuanta = 0;  // render quanta in a row that ran short
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.idle) {
        this.playing = false;
        return;
      }
      this.chunks.push(m);
      this.queued += m.left.length;
      this.playing = true;
      while (this.queued - this.chunks[0].left.length >= kMaxQueuedFrames) {
        const dropped = this.chunks[0].left.length - this.offset;
        this.queued -= dropped;
        this.played += dropped;  // gone as if played, for the page's count
        this.chunks.shift();
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    let i = 0;
    while (i < left.length && this.chunks.length > 0) {
      const c = this.chunks[0];
      const n = Math.min(left.length - i, c.left.length - this.offset);
      left.set(c.left.subarray(this.offset, this.offset + n), i);
      right.set(c.right.subarray(this.offset, this.offset + n), i);
      if (c.onset >= this.offset && c.onset < this.offset + n) {
        this.port.postMessage({ onsetFrame: currentFrame + i + c.onset - this.offset, press: c.press });
      }
      i += n;
      this.played += n;
      this.loud = Math.abs(left[i - 1]) > kQuiet || Math.abs(right[i - 1]) > kQuiet;
      this.offset += n;
      this.queued -= n;
      if (this.offset === c.left.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    if (this.playing && this.queued < this.lowFrames) {
      if (!this.asked) this.port.postMessage({ hungry: true });
      this.asked = true;
    } else {
      this.asked = false;
    }
    // While data flows, the page counts what was played by the context's
    // clock: it hears of a dry stretch when it starts, now and then while it
    // lasts, and once more when it is over.
    if (i < left.length) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.playing) {
        ++this.underruns;
        if (this.loud) ++this.dropouts;
        this.playing = false;
      }
      this.loud = false;
      if (this.dryQuanta++ % 8 === 0) this.report(currentFrame + left.length);
    } else if (this.dryQuanta > 0) {
      this.dryQuanta = 0;
      this.report(currentFrame + left.length);
    }
    return true;
  }

  report(at) {
    const { played, dropouts, underruns } = this;
    this.port.postMessage({ played, at, dropouts, underruns });
  }
}

registerProcessor('sternhatz-output', SternhatzOutput);
