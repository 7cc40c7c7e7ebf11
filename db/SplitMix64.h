#pragma once

#include <QtGlobal>

// A small pseudo-random generator (splitmix64) whose output is the same on
// every platform and library: demo data built from one seed is identical
// everywhere. Not for anything that needs to be unpredictable.
class SplitMix64
{
public:
    explicit SplitMix64(quint64 seed)
        : m_state(seed)
    { }

    // A generator for one part of the data, independent of the others, so
    // that the rows of one table do not depend on how many numbers another
    // table drew.
    static SplitMix64 stream(quint64 seed, quint64 part)
    {
        return SplitMix64(mix(seed ^ mix(part + 0x5eed)));
    }

    quint64 next()
    {
        m_state += 0x9e3779b97f4a7c15ULL;
        return mix(m_state);
    }

    // Uniform in [0, bound); bound > 0. The slight bias of the modulo does
    // not matter for demo data.
    int below(int bound) { return int(next() % quint64(bound)); }

    // Uniform in [low, high].
    int between(int low, int high) { return low + below(high - low + 1); }

    bool chance(int percent) { return below(100) < percent; }

private:
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    quint64 m_state;
};
