#pragma once

// In-place pre-filters of the Data Matrix working image. Every function takes the image as row
// pointers with its height and width and touches nothing outside rows 0..height-1, columns 0..width-1.
// The sharpening filters write each result a fixed number of pixels up and to the left of the pixel it
// belongs to, so that no second image is needed; the decoder adds the shift back to reported corners.

// Filter 1: subtracts a background interpolated between the means of 8 x 8 blocks (2p - background).
// `blockMeans` holds at least (height / 8) x (width / 8) bytes.
void DMFlattenByBlockMeans(unsigned char** rows, int height, int width, unsigned char* blockMeans);

// Filter 2: subtracts a background smoothed by recursive filters along rows and columns.
// `background` holds at least height x width bytes.
void DMFlattenByRecursiveMean(unsigned char** rows, int height, int width, unsigned char* background);

// Filters 3 and 6: a 5 x 5 unit-gain sharpening written two pixels up and left; with `dilate` the
// stronger kernel is followed by a 2 x 2 maximum that lightens the result.
void DMSharpen5x5(unsigned char** rows, int height, int width, bool dilate);

// Chooses no, mild or strong sharpening from the step statistics of the central half of the image and
// applies it (mild: written one pixel up and left, strong: two). Returns 0, or -1 when the image has no
// long-range contrast of 12 grey levels (too flat to search). The three histograms of 257 counts (local
// extrema, all steps, long gaps) are work storage.
int DMAutoFilter(unsigned char** rows, int height, int width, int& choice, int* extrema, int* steps,
                 int* gaps);

// Filter 5: each pixel becomes the maximum of the 2 x 2 block it tops-left, written one pixel up and left.
void DMMax2x2(unsigned char** rows, int height, int width);

// Fax smoothing: replaces isolated specks and single-pixel line noise by local means.
void DMSmoothFax(unsigned char** rows, int height, int width);
