#pragma once
// The editor of the song's shared arpeggio tables, opened from the instrument editor.
void edit_arp();
