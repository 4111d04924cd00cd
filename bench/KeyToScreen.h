#pragma once

// Prints the median time from a key released in the click table to the repainted strip.
void measureKeyToScreen(int rounds);
