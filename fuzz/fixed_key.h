// The sealing key that the settings fuzz target keeps in its secret.key.
//
// Fixed, so that seeds made outside the target (fuzz/make_corpus.py) can
// hold tokens that verify. A constant; safe anywhere.
#pragma once

// URL-safe base64 of the bytes 0, 1, ..., 31.
constexpr const char* kFuzzKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
