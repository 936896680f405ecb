#pragma once
// Importing the note data of an Amiga module (Ctrl-L).
void Load_amiga();
