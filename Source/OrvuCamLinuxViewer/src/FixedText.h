// Text of a fixed-size character field of a record from below, read up to its terminator or
// to the field's end when the terminator is missing.
#pragma once

#include <QString>

#include <cstring>

template <size_t N>
QString FixedLatin1(const char (&field)[N])
{
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, N)));
}

template <size_t N>
QString FixedUtf8(const char (&field)[N])
{
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
}
