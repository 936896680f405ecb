#pragma once
// The clear dialog (Alt-A).
void clear_something();
