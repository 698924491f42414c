#pragma once

#include <string>

// The share-relative path ("/" for the root) of a path inside the cloud
// disk, given as "\\server\$TOKEN<digits>\..." (either slash, "$TOKEN" in
// any case); empty for a path outside the disk or one with a ".." step.
std::wstring cloudSharePath(const std::wstring& diskPath);
