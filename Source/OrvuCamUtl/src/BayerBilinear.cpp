/*
 * Demosaics a Bayer frame by averaging neighbours into BGR or BGRA bytes, for 8-bit or 16-bit
 * samples. bilinearFrame walks the rows: with no vector kernels every pixel goes through
 * pixelByRules, which bounds-checks each neighbour. Otherwise the top and bottom rows go through
 * edgeRow, and inner rows hand columns from 2 onward to the vector kernel and finish the rest with
 * pixelByRules. The public functions only forward to these, with a shift of 0 for byte samples.
 */
#include "BayerBilinear.h"

#include "BayerRowKernels.h"
#include "BayerMean.h"

namespace Orvu {

namespace {

// Counting the samples that exist lets a mean divide by them: a corner pixel has two orthogonal
// neighbours, not four.
struct Neighbours {
    uint32_t sum = 0;
    uint32_t count = 0;
};

template <typename Sample>
void addIfInside(const BayerFrame<Sample>& frame, int64_t x, int64_t y, Neighbours& n)
{
    // Signed coordinates make x - 1 at column 0 equal -1, which is rejected here instead of
    // wrapping to a huge unsigned column.
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
        return;
    // A sum of at most four 16-bit samples (4 × 65535 = 262140) fits in uint32_t.
    n.sum += frame.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    ++n.count;
}

// rowColour is the colour sharing the row with green, so on a red row (200, 50) gives b = 50, r =
// 200.
BayerPixel assemble(BayerRowKind kind, uint8_t green, uint8_t rowColour, uint8_t otherColour)
{
    return kind.redRow ? BayerPixel{otherColour, green, rowColour} : BayerPixel{rowColour, green, otherColour};
}

// The rules, plainly: own sample; green from the four orthogonal neighbours; at a green
// pixel the row's colour from left and right and the other colour from above and below;
// at a red or blue pixel the other colour from the four diagonals; neighbours outside the
// frame do not count.
template <typename Sample>
BayerPixel pixelByRules(const BayerFrame<Sample>& f, BayerOrder order, uint32_t x, uint32_t y, unsigned shift)
{
    const BayerRowKind kind = bayerRowKind(order, y);
    const uint8_t own = bayerMean(f.at(x, y), 1, shift);
    // Widened to signed 64-bit so the neighbour offsets below can go negative.
    const int64_t X = x, Y = y;
    // At a green pixel, left and right hold the row's colour and above and below hold the other
    // colour.
    if (bayerColourAt(order, x, y) == BayerColour::Green) {
        Neighbours along, across;
        addIfInside(f, X - 1, Y, along);
        addIfInside(f, X + 1, Y, along);
        addIfInside(f, X, Y - 1, across);
        addIfInside(f, X, Y + 1, across);
        return assemble(kind, own, bayerMean(along.sum, along.count, shift),
                        bayerMean(across.sum, across.count, shift));
    }
    // At a red or blue pixel the own sample is the row colour; at corner (0, 0) green averages 2
    // samples and the diagonal mean averages 1.
    Neighbours green, diagonal;
    addIfInside(f, X - 1, Y, green);
    addIfInside(f, X + 1, Y, green);
    addIfInside(f, X, Y - 1, green);
    addIfInside(f, X, Y + 1, green);
    addIfInside(f, X - 1, Y - 1, diagonal);
    addIfInside(f, X + 1, Y - 1, diagonal);
    addIfInside(f, X - 1, Y + 1, diagonal);
    addIfInside(f, X + 1, Y + 1, diagonal);
    return assemble(kind, bayerMean(green.sum, green.count, shift), own,
                    bayerMean(diagonal.sum, diagonal.count, shift));
}

// The top or bottom row: one neighbour row, so the means have 1, 2 or 3 samples.
// Its end pixels go through the general rules.
template <typename Sample>
void edgeRow(uint8_t* d, const BayerFrame<Sample>& f, BayerOrder order, uint32_t y, const Sample* near,
             BayerOutput output, unsigned shift)
{
    const size_t bpp = static_cast<size_t>(output);
    const BayerRowKind kind = bayerRowKind(order, y);
    const Sample* c = f.row(y);
    const uint32_t w = f.width;
    // The end pixels lack a left or right neighbour, so they take the bounds-checked rules.
    bayerStorePixel(d, pixelByRules(f, order, 0, y, shift), output);
    for (uint32_t x = 1; x + 1 < w; ++x) {
        const uint8_t own = bayerMean(c[x], 1, shift);
        BayerPixel px;
        // Even columns are green exactly when the row starts with green; with greenFirst, x = 2 is
        // green and x = 3 is not.
        if (((x & 1u) == 0) == kind.greenFirst)
            px = assemble(kind, own, bayerMean(c[x - 1] + c[x + 1], 2, shift), bayerMean(near[x], 1, shift));
        else
            px = assemble(kind, bayerMean(c[x - 1] + c[x + 1] + near[x], 3, shift), own,
                          bayerMean(near[x - 1] + near[x + 1], 2, shift));
        bayerStorePixel(d + x * bpp, px, output);
    }
    bayerStorePixel(d + (w - 1) * bpp, pixelByRules(f, order, w - 1, y, shift), output);
}

// These overloads let the template call one name and get the kernel for its sample type.
uint32_t vectorRow(const BayerRowKernels& kernels, const BayerBilinearRow<uint8_t>& row)
{
    return kernels.bilinear8(row);
}

uint32_t vectorRow(const BayerRowKernels& kernels, const BayerBilinearRow<uint16_t>& row)
{
    return kernels.bilinear16(row);
}

template <typename Sample>
bool bilinearFrame(uint8_t* dst, const BayerFrame<Sample>& f, BayerOrder order, BayerOutput output,
                   unsigned shift, BayerSimd simd)
{
    // Refused before any byte of dst is written.
    if (!bayerFrameSizeUsable(f.width, f.height))
        return false;
    const uint32_t w = f.width, h = f.height;
    const size_t bpp = static_cast<size_t>(output);
    const BayerRowKernels* kernels = bayerRowKernels(simd);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are packed w × bpp bytes apart; size_t keeps the offset from overflowing 32 bits.
        uint8_t* d = dst + static_cast<size_t>(y) * w * bpp;
        if (kernels == nullptr) {
            for (uint32_t x = 0; x < w; ++x)
                bayerStorePixel(d + x * bpp, pixelByRules(f, order, x, y, shift), output);
            continue;
        }
        if (y == 0 || y == h - 1) {
            // The edge row's only neighbour row is row 1 at the top and row h - 2 at the bottom.
            edgeRow(d, f, order, y, f.row(y == 0 ? 1 : h - 2), output, shift);
            continue;
        }
        // The kernel starts at column 2, so columns 0 and 1 are done here.
        bayerStorePixel(d, pixelByRules(f, order, 0, y, shift), output);
        bayerStorePixel(d + bpp, pixelByRules(f, order, 1, y, shift), output);
        const BayerBilinearRow<Sample> row{f.row(y - 1), f.row(y),  f.row(y + 1),           d,
                                           2,            w,         bayerRowKind(order, y), output,
                                           static_cast<uint8_t>(shift > 255 ? 255 : shift)};
        // The kernel returns where it stopped, at most two columns from the end or 2 for a row
        // narrower than a block, and the rules finish from there; at width 2 or less the kernel is
        // skipped.
        for (uint32_t x = w > 2 ? vectorRow(*kernels, row) : w; x < w; ++x)
            bayerStorePixel(d + x * bpp, pixelByRules(f, order, x, y, shift), output);
    }
    return true;
}

} // namespace

BayerPixel bayerBilinearPixel(const BayerFrame<uint8_t>& frame, BayerOrder order, uint32_t x, uint32_t y)
{
    return pixelByRules(frame, order, x, y, 0);
}

BayerPixel bayerBilinearPixel(const BayerFrame<uint16_t>& frame, BayerOrder order, uint32_t x, uint32_t y,
                              unsigned shift)
{
    return pixelByRules(frame, order, x, y, shift);
}

bool bayerBilinear(uint8_t* dst, const BayerFrame<uint8_t>& frame, BayerOrder order, BayerOutput output,
                   BayerSimd simd)
{
    return bilinearFrame(dst, frame, order, output, 0, simd);
}

bool bayerBilinear(uint8_t* dst, const BayerFrame<uint16_t>& frame, BayerOrder order, BayerOutput output,
                   unsigned shift, BayerSimd simd)
{
    return bilinearFrame(dst, frame, order, output, shift, simd);
}

} // namespace Orvu
