/*
 * Holds a fixed-size key by value, so each copy has its own bytes and wipes them itself.
 */
#pragma once

#include <QByteArray>
#include <array>

namespace orvalo::sync {

// 32 secret bytes, wiped when they go.
class SecretKey
{
public:
    static constexpr int Size = 32;

    SecretKey() = default;
    // A move falls back to this copy, so the source keeps its bytes until its own destructor runs.
    SecretKey(const SecretKey &other) = default;
    SecretKey &operator=(const SecretKey &other) = default;
    ~SecretKey();

    static SecretKey random();
    unsigned char *data() { return m_bytes.data(); }
    const unsigned char *data() const { return m_bytes.data(); }
    bool operator==(const SecretKey &other) const;

private:
    std::array<unsigned char, Size> m_bytes{};
};

} // namespace orvalo::sync
