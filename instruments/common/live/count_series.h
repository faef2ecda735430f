#ifndef ORVANE_INSTRUMENTS_COMMON_LIVE_COUNT_SERIES_H
#define ORVANE_INSTRUMENTS_COMMON_LIVE_COUNT_SERIES_H

// The trend a tab draws of its totals (counts, dose rates): newest value first,
// at most a capacity of values (16001 by default), the oldest dropping off.
// A ring, so adding a value costs the same however long the series is.

#include <QVector>

#include <algorithm>
#include <vector>

namespace live {

template <class T>
class CountSeries {
public:
    static constexpr int kDefaultCapacity = 16001;

    explicit CountSeries(int capacity = kDefaultCapacity) : m_buf(size_t(std::max(capacity, 1))) {}

    int capacity() const { return int(m_buf.size()); }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Puts `value` in front; past the capacity the oldest value drops.
    void pushNewest(T value)
    {
        m_head = (m_head + capacity() - 1) % capacity();
        m_buf[size_t(m_head)] = value;
        if (m_size < capacity()) ++m_size;
    }

    // Value i, 0 the newest; T() outside the series.
    T at(int i) const
    {
        if (i < 0 || i >= m_size) return T();
        return m_buf[size_t((m_head + i) % capacity())];
    }
    T newest() const { return at(0); }

    void clear()
    {
        m_size = 0;
        m_head = 0;
    }

    // Restarts the series as n copies of value (a tab's empty trend: 1024 zeros).
    void reset(int n, T value = T())
    {
        clear();
        n = std::min(std::max(n, 0), capacity());
        for (int i = 0; i < n; ++i) m_buf[size_t(i)] = value;
        m_size = n;
    }

    // The newest min(n, size()) values, newest first; n < 0 for all of them.
    QVector<T> toVector(int n = -1) const
    {
        if (n < 0 || n > m_size) n = m_size;
        QVector<T> out(n);
        const int first = std::min(n, capacity() - m_head);
        std::copy_n(m_buf.begin() + m_head, first, out.begin());
        std::copy_n(m_buf.begin(), n - first, out.begin() + first);
        return out;
    }

private:
    std::vector<T> m_buf;
    int m_head = 0; // index of the newest value
    int m_size = 0;
};

} // namespace live

#endif
