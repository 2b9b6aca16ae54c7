// A fixed-capacity ring buffer of samples with a running mean, used by the
// meter widget to smooth noisy readings without allocating on the audio thread.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <optional>

namespace meter {

template<typename Sample, std::size_t Capacity>
class RollingWindow {
    static_assert(Capacity > 0, "a window needs room for at least one sample");

public:
    void push(Sample value) noexcept
    {
        if (m_size == Capacity) {
            m_sum -= m_samples[m_head];
        } else {
            ++m_size;
        }
        m_samples[m_head] = value;
        m_sum += value;
        m_head = (m_head + 1) % Capacity;
    }

    [[nodiscard]] std::optional<double> mean() const noexcept
    {
        if (m_size == 0)
            return std::nullopt;
        return static_cast<double>(m_sum) / static_cast<double>(m_size);
    }

    [[nodiscard]] Sample peak() const noexcept
    {
        assert(m_size > 0);
        auto first = m_samples.begin();
        return *std::max_element(first, first + static_cast<std::ptrdiff_t>(m_size),
                                 [](Sample a, Sample b) { return std::abs(a) < std::abs(b); });
    }

    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    [[nodiscard]] bool full() const noexcept { return m_size == Capacity; }

    void clear() noexcept
    {
        m_samples.fill(Sample {});
        m_sum = Sample {};
        m_head = 0;
        m_size = 0;
    }

private:
    std::array<Sample, Capacity> m_samples {};
    Sample m_sum {};
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

inline double decibels(double amplitude, double floor = -96.0)
{
    if (amplitude <= 0.0)
        return floor;
    return std::max(floor, 20.0 * std::log10(amplitude));
}

} // namespace meter
