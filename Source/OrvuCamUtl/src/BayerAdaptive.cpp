#include "BayerAdaptive.h"

#include "BayerBilinear.h"
#include "BayerRowKernels.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace Orvu {

namespace {

int clampByte(int v)
{
    return v > 254 ? 255 : (v < 1 ? 0 : v);
}

bool isInterior(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return x >= 2 && y >= 2 && x + 3 <= w && y + 3 <= h;
}

// Samples as signed values: the second differences below go negative.
int raw(const BayerFrame<uint8_t>& f, uint32_t x, uint32_t y)
{
    return f.row(y)[x];
}

// One direction through a pixel: its two neighbours a and b of the colour wanted, and lap, the
// second difference along it (of the pixel's own colour for green, of green for red and blue).
struct Direction {
    int a, b, lap;
    int change() const { return std::abs(a - b) + std::abs(lap); }
    int sum() const { return a + b; }
};

// The estimate along the direction of smaller change, or both together on a tie; clamped.
int alongLeastChange(Direction first, Direction second)
{
    const int change1 = first.change(), change2 = second.change();
    int v;
    if (change1 < change2)
        v = (2 * first.sum() + first.lap) >> 2;
    else if (change2 < change1)
        v = (2 * second.sum() + second.lap) >> 2;
    else
        v = (2 * (first.sum() + second.sum()) + first.lap + second.lap) >> 3;
    return clampByte(v);
}

// Green plane of the reference: the green byte of each destination pixel.
struct DestinationGreen {
    uint8_t* dst;
    uint32_t width;
    size_t bpp;
    uint8_t& at(uint32_t x, uint32_t y) const { return dst[(static_cast<size_t>(y) * width + x) * bpp + 1]; }
};

// Green plane of the fast path: three rows reused in turn.
struct RingGreen {
    uint8_t* rows;
    uint32_t width;
    uint8_t* row(uint32_t y) const { return rows + static_cast<size_t>(y % 3) * width; }
    uint8_t& at(uint32_t x, uint32_t y) const { return row(y)[x]; }
};

// Pass 1 for one pixel.
uint8_t greenAt(const BayerFrame<uint8_t>& f, BayerOrder order, uint32_t x, uint32_t y)
{
    const BayerColour colour = bayerColourAt(order, x, y);
    const int c = raw(f, x, y);
    if (colour == BayerColour::Green)
        return static_cast<uint8_t>(c);
    const uint32_t w = f.width, h = f.height;
    if (isInterior(x, y, w, h)) {
        const Direction vertical{raw(f, x, y - 1), raw(f, x, y + 1), 2 * c - raw(f, x, y - 2) - raw(f, x, y + 2)};
        const Direction horizontal{raw(f, x - 1, y), raw(f, x + 1, y), 2 * c - raw(f, x - 2, y) - raw(f, x + 2, y)};
        return static_cast<uint8_t>(alongLeastChange(vertical, horizontal));
    }
    // Frame: bilinear, except that a pixel on the outermost row or column with three
    // neighbours takes only the two along that edge. In BG frames the red pixels of the
    // last column on rows 3 .. h-3 keep all three.
    const bool onRowEdge = y == 0 || y == h - 1, onColumnEdge = x == 0 || x == w - 1;
    const bool threeNeighbours = onRowEdge != onColumnEdge; // corners have two
    const bool keepThree = order == BayerOrder::BG && colour == BayerColour::Red && x == w - 1 && y >= 3 &&
                           y + 3 <= h;
    if (threeNeighbours && !keepThree) {
        if (onRowEdge)
            return static_cast<uint8_t>((raw(f, x - 1, y) + raw(f, x + 1, y)) >> 1);
        return static_cast<uint8_t>((raw(f, x, y - 1) + raw(f, x, y + 1)) >> 1);
    }
    return bayerBilinearPixel(f, order, x, y).g;
}

// Pass 2 for one pixel: its red and blue, with green read from `green`. Frame pixels take the
// bilinear red and blue.
template <class Green>
void redBlueAt(const BayerFrame<uint8_t>& f, const Green& green, BayerOrder order, uint32_t x, uint32_t y,
               uint8_t& b, uint8_t& r)
{
    if (!isInterior(x, y, f.width, f.height)) {
        const BayerPixel px = bayerBilinearPixel(f, order, x, y);
        b = px.b;
        r = px.r;
        return;
    }
    const int own = raw(f, x, y);
    int rowColour, otherColour;
    if (bayerColourAt(order, x, y) == BayerColour::Green) {
        // colour differences against green along the row and along the column
        rowColour = clampByte((2 * (raw(f, x - 1, y) + raw(f, x + 1, y)) + 2 * own - green.at(x - 1, y) -
                               green.at(x + 1, y)) >> 2);
        otherColour = clampByte((2 * (raw(f, x, y - 1) + raw(f, x, y + 1)) + 2 * own - green.at(x, y - 1) -
                                 green.at(x, y + 1)) >> 2);
    } else {
        // the other colour along the diagonal of least change
        rowColour = own;
        const int g = green.at(x, y);
        const Direction rising{raw(f, x + 1, y - 1), raw(f, x - 1, y + 1),
                               2 * g - green.at(x + 1, y - 1) - green.at(x - 1, y + 1)};
        const Direction falling{raw(f, x - 1, y - 1), raw(f, x + 1, y + 1),
                                2 * g - green.at(x - 1, y - 1) - green.at(x + 1, y + 1)};
        otherColour = alongLeastChange(rising, falling);
    }
    const bool redRow = bayerRowKind(order, y).redRow;
    r = static_cast<uint8_t>(redRow ? rowColour : otherColour);
    b = static_cast<uint8_t>(redRow ? otherColour : rowColour);
}

template <class Green>
void storeColourPixel(uint8_t* d, const BayerFrame<uint8_t>& f, const Green& green, BayerOrder order, uint32_t x,
                      uint32_t y, BayerOutput output)
{
    BayerPixel px;
    redBlueAt(f, green, order, x, y, px.b, px.r);
    px.g = green.at(x, y);
    bayerStorePixel(d, px, output);
}

void adaptiveReference(uint8_t* dst, const BayerFrame<uint8_t>& f, BayerOrder order, BayerOutput output)
{
    const uint32_t w = f.width, h = f.height;
    const size_t bpp = static_cast<size_t>(output);
    const DestinationGreen green{dst, w, bpp};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            green.at(x, y) = greenAt(f, order, x, y);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            storeColourPixel(dst + (static_cast<size_t>(y) * w + x) * bpp, f, green, order, x, y, output);
}

void greenRow(const BayerFrame<uint8_t>& f, const RingGreen& ring, BayerOrder order, uint32_t y,
              const BayerRowKernels& kernels)
{
    const uint32_t w = f.width, h = f.height;
    uint8_t* g = ring.row(y);
    uint32_t x = 0;
    if (y >= 2 && y + 3 <= h && w >= 5) {
        g[0] = greenAt(f, order, 0, y);
        g[1] = greenAt(f, order, 1, y);
        const BayerAdaptiveGreenRow row{{f.row(y - 2), f.row(y - 1), f.row(y), f.row(y + 1), f.row(y + 2)},
                                        g,
                                        2,
                                        w,
                                        bayerRowKind(order, y).greenFirst};
        x = kernels.adaptiveGreen(row);
    }
    for (; x < w; ++x)
        g[x] = greenAt(f, order, x, y);
}

void colourRow(uint8_t* dst, const BayerFrame<uint8_t>& f, const RingGreen& ring, BayerOrder order, uint32_t y,
               BayerOutput output, const BayerRowKernels& kernels)
{
    const uint32_t w = f.width, h = f.height;
    const size_t bpp = static_cast<size_t>(output);
    uint8_t* d = dst + static_cast<size_t>(y) * w * bpp;
    uint32_t x = 0;
    if (y >= 2 && y + 3 <= h && w >= 5) {
        storeColourPixel(d, f, ring, order, 0, y, output);
        storeColourPixel(d + bpp, f, ring, order, 1, y, output);
        const BayerAdaptiveColourRow row{{f.row(y - 1), f.row(y), f.row(y + 1)},
                                         {ring.row(y - 1), ring.row(y), ring.row(y + 1)},
                                         d,
                                         2,
                                         w,
                                         bayerRowKind(order, y),
                                         output};
        x = kernels.adaptiveColour(row);
    }
    for (; x < w; ++x)
        storeColourPixel(d + x * bpp, f, ring, order, x, y, output);
}

// Rows widths up to this use a green ring on the stack; wider frames take it from the heap.
constexpr uint32_t kStackRingWidth = 8192;

void adaptiveFast(uint8_t* dst, const BayerFrame<uint8_t>& f, BayerOrder order, BayerOutput output,
                  const BayerRowKernels& kernels)
{
    const uint32_t w = f.width, h = f.height;
    alignas(32) uint8_t local[3 * kStackRingWidth];
    std::unique_ptr<uint8_t[]> heap;
    uint8_t* rows = local;
    if (w > kStackRingWidth) {
        heap.reset(new (std::nothrow) uint8_t[3 * static_cast<size_t>(w)]);
        if (!heap) {
            adaptiveReference(dst, f, order, output);
            return;
        }
        rows = heap.get();
    }
    const RingGreen ring{rows, w};
    greenRow(f, ring, order, 0, kernels);
    for (uint32_t y = 0; y < h; ++y) {
        // rows y-1 and y are in the ring; add y+1, overwriting y-2
        if (y + 1 < h)
            greenRow(f, ring, order, y + 1, kernels);
        colourRow(dst, f, ring, order, y, output, kernels);
    }
}

} // namespace

bool bayerAdaptive(uint8_t* dst, const BayerFrame<uint8_t>& frame, BayerOrder order, BayerOutput output,
                   BayerSimd simd)
{
    if (!bayerFrameSizeUsable(frame.width, frame.height))
        return false;
    const BayerRowKernels* kernels = bayerRowKernels(simd);
    if (kernels == nullptr)
        adaptiveReference(dst, frame, order, output);
    else
        adaptiveFast(dst, frame, order, output, *kernels);
    return true;
}

} // namespace Orvu
