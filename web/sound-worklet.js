// The game's sound output on the browser's audio thread: the page posts the
// mix in chunks (Float32Array pairs), and this processor plays them in order.
// The page keeps a queue here that lasts until the game's next frame mixes
// more, and a margin beyond for a late frame. A sound a frame started is not
// put behind that queue: the page sends it on its own, to be added to the
// queued sound from a little ahead of where playing has got to.
//
// Positions count the frames of data the page has sent, from 0; `played` is
// the position playing has reached (data dropped counts as played).
// Messages from the page: {left, right, mark, press} a chunk that follows the
// last; {overlay: true, at, left, right, mark, press} samples to add to the
// queued ones from position at (what playing has passed by then is left
// out); mark: the position where a sound starts whose key went down at press
// (-1: none); {idle: true} the game stands still (a message box, a pause, a
// hidden page), so running dry is no dropout; {record: frames} keeps what
// is played from now on, up to frames (the left side), and {takeRecording:
// true} sends it back and stops.
// Messages to the page: {played, wall, lowest, dropouts, underruns, starved}
// every fourth render call (about every 12 ms) and when a dry stretch starts
// or ends (played: the position reached at Date.now() wall; lowest: the
// fewest frames queued at a render call since the last report; underruns: times the queue ran dry while
// the game played, dropouts: those of them that cut a sound short, which the
// player hears; starved: how long, in ms of the
// context's time, no data had come before the last dropout, or longer, how
// long the audio thread itself was held up shortly before it);
// {recording} what was kept; {onsetFrame, press} when a marked position is played; {late: frames} when
// an overlay came after playing had passed its start; {hungry: true} when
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
    this.played = 0;
    this.marks = [];  // {at, press}, in order of position
    this.underruns = 0;  // times the queue ran dry while the game was playing
    this.dropouts = 0;  // those of them that cut a sound short
    this.lastData = 0;  // the context's frame when data came last
    this.starved = 0;
    this.lastRender = 0;  // Date.now() at the last render call
    this.renderGaps = new Float64Array(32);  // ms between the last render calls
    this.renderCalls = 0;
    this.loud = false;  // the last sample played was not silence
    this.asked = false;  // the page was asked for more since the queue ran low
    this.playing = false;  // data came since the last idle
    this.dry = false;  // the last render call ran short
    this.unreported = 0;  // render calls since the last report
    this.lowest = Infinity;
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.idle) {
        this.playing = false;
      } else if (m.record) {
        this.recording = new Float32Array(m.record);
        this.recorded = 0;
      } else if (m.takeRecording) {
        const recording = this.recording ? this.recording.slice(0, this.recorded) : new Float32Array(0);
        this.recording = null;
        this.port.postMessage({ recording }, [recording.buffer]);
      } else if (m.overlay) {
        this.overlay(m);
      } else {
        this.append(m);
      }
    };
  }

  mark(at, press) {
    if (press < 0) return;
    this.marks.push({ at, press });
    this.marks.sort((a, b) => a.at - b.at);
  }

  append(m) {
    this.lastData = currentFrame;
    this.mark(m.mark, m.press);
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
    while (this.marks.length > 0 && this.marks[0].at < this.played) this.marks.shift();
  }

  // Adds m's samples to the queued ones from position m.at on; the part
  // that playing has passed is left out, and the sound's start counts from
  // where it is first heard.
  overlay(m) {
    let skip = Math.max(0, this.played - m.at);
    if (skip > 0) this.port.postMessage({ late: skip });
    if (m.mark >= 0) this.mark(Math.max(m.mark, this.played), m.press);
    // Find where position m.at (or what plays now) stands in the queue.
    let ahead = Math.max(0, m.at - this.played);
    let k = 0;
    let from = this.offset;
    while (k < this.chunks.length && ahead >= this.chunks[k].left.length - from) {
      ahead -= this.chunks[k].left.length - from;
      ++k;
      from = 0;
    }
    from += ahead;
    while (k < this.chunks.length && skip < m.left.length) {
      const c = this.chunks[k];
      const n = Math.min(c.left.length - from, m.left.length - skip);
      for (let i = 0; i < n; ++i) {
        c.left[from + i] = Math.max(-1, Math.min(1, c.left[from + i] + m.left[skip + i]));
        c.right[from + i] = Math.max(-1, Math.min(1, c.right[from + i] + m.right[skip + i]));
      }
      skip += n;
      from = 0;
      ++k;
    }
  }

  process(inputs, outputs) {
    // A held-up audio thread renders late and then catches up at once, which
    // empties the queue as fast as a page that stood still.
    const now = Date.now();
    if (this.lastRender > 0) this.renderGaps[this.renderCalls++ % this.renderGaps.length] = now - this.lastRender;
    this.lastRender = now;
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    if (this.playing) this.lowest = Math.min(this.lowest, this.queued);
    let i = 0;
    while (i < left.length && this.chunks.length > 0) {
      const c = this.chunks[0];
      const n = Math.min(left.length - i, c.left.length - this.offset);
      left.set(c.left.subarray(this.offset, this.offset + n), i);
      right.set(c.right.subarray(this.offset, this.offset + n), i);
      while (this.marks.length > 0 && this.marks[0].at < this.played + n) {
        const { at, press } = this.marks.shift();
        this.port.postMessage({ onsetFrame: currentFrame + i + at - this.played, press });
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
    if (this.recording) {
      const n = Math.min(left.length, this.recording.length - this.recorded);
      this.recording.set(left.subarray(0, n), this.recorded);
      this.recorded += n;
    }
    // The page counts what was played from these reports: a dry stretch is
    // told at once, when it starts and when it is over.
    const dry = i < left.length;
    if (dry) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.playing) {
        ++this.underruns;
        if (this.loud) {
          ++this.dropouts;
          this.starved = Math.max((currentFrame + i - this.lastData) * 1000 / sampleRate,
            ...this.renderGaps);
        }
        this.playing = false;
      }
      this.loud = false;
    }
    if (dry !== this.dry || ++this.unreported >= 4) this.report();
    this.dry = dry;
    return true;
  }

  report() {
    const { played, lowest, dropouts, underruns, starved } = this;
    this.port.postMessage({ played, wall: Date.now(), lowest, dropouts, underruns, starved });
    this.unreported = 0;
    this.lowest = Infinity;
  }
}

registerProcessor('sternhatz-output', SternhatzOutput);
