// The classic C run-time pseudo-random generator, whose sequence works rely on
// (the C library's rand differs). One state per process; rand() before any srand()
// continues from seed 1.
#pragma once

constexpr int CRT_RAND_MAX = 32767;

void CrtSrand(unsigned int seed);
// seed = seed * 214013 + 2531011; returns bits 16..30 of the new seed (0..CRT_RAND_MAX).
int CrtRand();
