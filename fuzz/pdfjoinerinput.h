#pragma once
// The input of the pdfjoiner fuzz target: one to three PDF parts with the page
// positions they are joined at, in a framing that keeps mutations of the parts
// apart from mutations of the frame. Written by the seed generator
// (pdfjoinerseeds), read by the target.
//
//   byte 0        bits 0-1: parts - 1 (3 reads as 2); bit 2: raw positions
//   byte 1        the seed of the page order
//   per part      page count (1 byte, modulo 8), byte length (3 bytes, little
//                 endian; the last part, or a longer claim, takes the rest),
//                 with raw positions one position byte per page, then the bytes
//
// Without raw positions the pages of all parts, counted together, get the
// places 0..N-1 in an order the seed shuffles; raw positions may be anything
// (255 reads as a page left out), which the joiner must refuse unless those
// not left out happen to be 0..N-1 each once.

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

namespace vog::fuzz {

struct JoinerPartInput
{
    QByteArray bytes;
    std::vector<int> pagePositions;
};

namespace joinerinput {

constexpr int kMostParts = 3;
constexpr uint8_t kRawPositions = 0x04;
constexpr uint8_t kLeftOut = 0xFF;   // a raw position: the page is left out

// The places 0..nPages-1 in the order a small generator draws from the seed.
inline std::vector<int> ShuffledPlaces(int nPages, uint8_t nSeed)
{
    std::vector<int> places(static_cast<size_t>(nPages));
    for (int i = 0; i < nPages; ++i)
        places[static_cast<size_t>(i)] = i;
    uint32_t nState = nSeed;
    for (int i = nPages - 1; i > 0; --i) {
        nState = nState * 1103515245u + 12345u;
        std::swap(places[static_cast<size_t>(i)], places[(nState >> 16) % static_cast<uint32_t>(i + 1)]);
    }
    return places;
}

}  // namespace joinerinput

// Reads the framing; false when the input is too short to hold a frame.
inline bool ReadJoinerInput(const uint8_t* data, size_t size, std::vector<JoinerPartInput>& parts)
{
    parts.clear();
    if (size < 2)
        return false;
    const int nParts = qMin(1 + (data[0] & 0x03), joinerinput::kMostParts);
    const bool bRawPositions = (data[0] & joinerinput::kRawPositions) != 0;
    size_t nAt = 2;
    int nPages = 0;
    for (int i = 0; i < nParts; ++i) {
        if (size - nAt < 4)
            return false;
        const int nPartPages = data[nAt] % 8;
        size_t nLength = data[nAt + 1] | data[nAt + 2] << 8 | data[nAt + 3] << 16;
        nAt += 4;
        JoinerPartInput part;
        for (int j = 0; j < nPartPages; ++j) {
            if (bRawPositions && nAt >= size)
                return false;
            if (bRawPositions) {
                const uint8_t nRaw = data[nAt++];
                part.pagePositions.push_back(nRaw == joinerinput::kLeftOut ? -1 : nRaw);
            } else {
                part.pagePositions.push_back(nPages + j);
            }
        }
        nPages += nPartPages;
        if (i == nParts - 1 || nLength > size - nAt)
            nLength = size - nAt;
        part.bytes = QByteArray(reinterpret_cast<const char*>(data + nAt), static_cast<int>(nLength));
        nAt += nLength;
        parts.push_back(std::move(part));
    }
    if (!bRawPositions) {
        const std::vector<int> places = joinerinput::ShuffledPlaces(nPages, data[1]);
        for (JoinerPartInput& part : parts) {
            for (int& nPosition : part.pagePositions)
                nPosition = places[static_cast<size_t>(nPosition)];
        }
    }
    return true;
}

// The framing of parts whose pages take their places in the seed's order.
inline QByteArray WriteJoinerInput(const std::vector<QByteArray>& parts, const std::vector<int>& pageCounts,
                                   uint8_t nSeed)
{
    QByteArray input;
    input.append(static_cast<char>(parts.size() - 1));
    input.append(static_cast<char>(nSeed));
    for (size_t i = 0; i < parts.size(); ++i) {
        const int nLength = parts[i].size();
        input.append(static_cast<char>(pageCounts[i]));
        input.append(static_cast<char>(nLength & 0xFF));
        input.append(static_cast<char>((nLength >> 8) & 0xFF));
        input.append(static_cast<char>((nLength >> 16) & 0xFF));
        input.append(parts[i]);
    }
    return input;
}

}  // namespace vog::fuzz
