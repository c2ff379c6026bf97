#pragma once
// The ten orders of the file list: by name, size, date, frame count or type, each ascending
// (0..4) or descending (5..9). Names compare in natural order on upper-cased copies.

#include "thumbs/mcthumbnail.h"

#include <QString>

#include <vector>

namespace SortOrder {
enum : int { Name = 0, Size, Date, Frames, Type, NameDesc, SizeDesc, DateDesc, FramesDesc, TypeDesc };

// A listing applies orders 0..9 except the frame orders (frame counts are not known yet while a
// folder is being read): those and anything out of range become 0.
int ForListing(int order);

// Sorts the scanned folders and files of a listing, each list by itself.
void SortForListing(std::vector<TMyMCThumbnailPtr>& folders, std::vector<TMyMCThumbnailPtr>& files, int order);

// The new order of a shown list (folders first in every order): entry i is the old row that
// becomes row i.
std::vector<int> ReSortPermutation(const std::vector<TMyMCThumbnailPtr>& items, int order);

// The order a click on a report column header chooses.
int ForColumnClick(int column, int lastOrder);

// Text of the waiting window shown while a long list is sorted.
QString WaitingText(int order);
} // namespace SortOrder
