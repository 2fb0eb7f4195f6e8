// Movement and contact of every object, and the frame's object step.
#pragma once

// Contact test, move by vel * speed_factor, field clamps, clear vel. Returns 0.
int Objekt_bewegen(int slot);
// 1 when the object ran into another and survived, 0 otherwise.
int Kontakt_pruefen(int slot, float dx, float dz, int skip);

// The frame's object step: behaviour, movement and contact, the field test
// and the timer of every slot in use, in slot order.
void Objekt_Schritt();
