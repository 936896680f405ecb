#pragma once
// The voices' own recent output for the window's scopes, handed from the audio thread to the main
// thread without a lock: while the scopes are wanted, the live chain renders the chip with its
// per-voice tap (opl2_generate_voices) and keeps the last kVoiceScopeRing samples of each voice in
// a ring; the window copies the latest stretch out when it draws. The audio thread stores where
// its block will end, then the samples (release), then the count written (release); a reader takes
// the count (acquire), copies behind it (acquire) and then looks where the latest block ends: a
// stretch overwritten meanwhile is copied again, never shown torn. No allocation, no waiting on
// either side. While the device is parked no callback runs, so nothing is written and the count
// stands still: the window then draws nothing either.
#include <cstddef>
#include <cstdint>

// Chip samples kept per voice: 82 ms, four times what a scope shows.
constexpr size_t kVoiceScopeRing = 4096;

// The window shows the scopes (or not): the chain renders the voices apart only while they are.
void voice_scope_want(bool wanted);
bool voice_scope_wanted();

// Audio thread (or the offline chain): the next n chip samples' voice outputs,
// voices[9 * k + c] for voice c.
void voice_scope_add(const int16_t *voices, size_t n);
// Empty rings and a count of 0 (the chain's start).
void voice_scope_clear();

// Samples written so far (a reader draws again only when it has moved).
uint64_t voice_scope_written();
// The latest n samples (n <= kVoiceScopeRing / 2) of every voice, oldest first:
// out[c * n + k]. Returns the count written that the copy ends at; a stretch that was being
// overwritten while it was copied is copied again. With `silent`, bit c says voice c's stretch
// is all 0 (it is filled without being read).
uint64_t voice_scope_latest(int16_t *out, size_t n, uint16_t *silent = nullptr);
