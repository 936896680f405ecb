#pragma once
// The bank browser of the instrument editor (Alt+B): a bank file chosen in the file
// requester, its entries listed in a panel of the requester's style, each heard on the
// cursor's voice as the cursor reaches it or a note key is pressed. Enter takes the entry into
// the working instrument, Alt+A takes it and the entries after it into the song's instruments
// from the current one up, Esc leaves everything as it was. The caller frames the call as one
// step of the undo history.
namespace vemo {
namespace instrument_editor {

void browse_bank();

} // namespace instrument_editor
} // namespace vemo
