#pragma once

// Prints the median time from a key released in the click table to the repainted strip.
void measureKeyToScreen(int rounds);

// Prints the median time from "Ouvrir" to the whole main window repainted, for a turret file
// whose cells all hold the longest text a file may hold, beside the same for the usual strip,
// and their ratio.
void measureOpenLongestCells(int rounds);
