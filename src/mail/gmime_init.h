// init_gmime: GMime's one-time set-up, shared by everything that calls it.
//
// Safe from any thread; the first call initialises, later ones return at once.
#pragma once

void init_gmime();
