#pragma once
// The quick help pages (F1); the main screen is redrawn before it returns.
void Quickhelp();
