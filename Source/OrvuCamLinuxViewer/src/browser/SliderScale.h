// The slider editor's arithmetic: how a node's range maps onto integer slider positions (linear
// or logarithmic), and the range and increment rule that every value passes before a write.
// Limits of 64-bit integers and of +-DBL_MAX (nodes without limits) are computed in wide types;
// a range whose positions do not fit an int cannot be set with the slider (usable false).
#pragma once

#include <cstdint>

struct SliderScale {
    bool isFloat = false;
    bool logarithmic = false;
    int64_t minInt = 0, maxInt = 0, incInt = 1;
    double minFloat = 0, maxFloat = 0, incFloat = 1.0;
    bool hasIncFloat = false;

    // Results of setUp().
    double scale = 1.0;
    double logOffset = 0;
    double logRange = 0;
    bool fixed = false;   // minimum and maximum leave no room
    bool usable = true;   // the slider can represent the range
    int sliderMin = 0, sliderMax = 0;

    void setUp();
    int position(int64_t v) const;
    int position(double v) const;
    // Value of a position, already passed through the range rule.
    int64_t toInt(int p) const;
    double toFloat(int p) const;

    // The range and increment rule (an increment that is 0, negative or not finite is none).
    static int64_t ValidInt(int64_t v, int64_t min, int64_t max, int64_t inc);
    static double ValidFloat(double v, double min, double max, bool hasInc, double inc);
};
