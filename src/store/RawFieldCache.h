#pragma once
// A small cache keyed by the raw bytes of one fixed-width field, for loaders that walk many
// records of a table: master tables repeat the same codes, units, names and numbers, and equal
// bytes always decode to the same value, so a field whose bytes were met recently is taken from
// the cache instead of being decoded again.
//
// The cache keeps pointers into the records it was given: they must stay in place while the
// cache is used. A miss is cheap (one hash of at most 16 bytes); the cache never grows.
#include <QtGlobal>
#include <array>
#include <cstring>

template <typename TValue>
class TRawFieldCache {
public:
    // width: the field's length in bytes. end: the end of the buffer the records lie in, so the
    // cache knows when it may read 16 bytes at once.
    TRawFieldCache(int width, const char* end) : FWidth(width), FEnd(end)
    {
        const int lo = qMin(width, 8), hi = qBound(0, width - 8, 8);
        FMaskLo = lo >= 8 ? ~quint64(0) : ((quint64(1) << (8 * lo)) - 1);
        FMaskHi = hi >= 8 ? ~quint64(0) : ((quint64(1) << (8 * hi)) - 1);
    }

    // The value cached for the field's bytes at p, or nullptr. Remembers the bytes for Put.
    const TValue* Find(const char* p)
    {
        quint64 lo = 0, hi = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (p + 16 <= FEnd) {
            std::memcpy(&lo, p, 8);
            std::memcpy(&hi, p + 8, 8);
        } else
#endif
        {
            char b[16] = {};
            std::memcpy(b, p, size_t(qMin(FWidth, 16)));
            for (int i = 0; i < 8; ++i) lo |= quint64(quint8(b[i])) << (8 * i);
            for (int i = 0; i < 8; ++i) hi |= quint64(quint8(b[8 + i])) << (8 * i);
        }
        lo &= FMaskLo;
        hi &= FMaskHi;
        const quint64 h = (lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full) ^ (hi >> 17);
        FSlot = &FSlots[size_t((h * 0xFF51AFD7ED558CCDull) >> 58)];
        FLo = lo;
        FHi = hi;
        FRaw = p;
        if (!FSlot->Used || FSlot->Lo != lo || FSlot->Hi != hi) return nullptr;
        // Fields wider than the key: the rest of the bytes must agree too.
        if (FWidth > 16 && std::memcmp(FSlot->Raw + 16, p + 16, size_t(FWidth - 16)) != 0) return nullptr;
        return &FSlot->Value;
    }
    // Caches the value of the bytes of the last Find (which answered nullptr).
    void Put(const TValue& value)
    {
        FSlot->Used = true;
        FSlot->Lo = FLo;
        FSlot->Hi = FHi;
        FSlot->Raw = FRaw;
        FSlot->Value = value;
    }

private:
    struct TSlot {
        quint64 Lo = 0, Hi = 0;
        const char* Raw = nullptr;
        bool Used = false;
        TValue Value{};
    };
    int FWidth;
    const char* FEnd;
    quint64 FMaskLo, FMaskHi;
    std::array<TSlot, 64> FSlots{};
    TSlot* FSlot = nullptr;
    quint64 FLo = 0, FHi = 0;
    const char* FRaw = nullptr;
};
