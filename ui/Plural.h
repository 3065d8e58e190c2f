#pragma once
// Russian plural forms of a noun after a number: 1 картинка, 2–4 картинки, 5–20 картинок,
// 21 картинка, 111 картинок.

#include <QString>

namespace kalvoro {

inline const QString& RussianPlural(long long n, const QString& one, const QString& few,
                                    const QString& many) {
    const long long tens = (n < 0 ? -n : n) % 100;
    const long long units = tens % 10;
    if (tens >= 11 && tens <= 14) {
        return many;
    }
    return units == 1 ? one : units >= 2 && units <= 4 ? few : many;
}

}  // namespace kalvoro
