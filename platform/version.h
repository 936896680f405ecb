#pragma once
// The version of vemo and vemoplay, as --version and the farewell banner give it.
inline constexpr char kVersion[] = "1.0";
