// The specimen's content. Every object (cell, nucleus, fibre, red blood cell, dust
// particle) comes from a hash of its grid position, and low-frequency fields (where the
// tissue lies, how dense the cells are, where vessels run) from smooth value noise, so a
// region is drawn from its coordinates alone. Stain densities (haematoxylin, eosin and a
// neutral one for dust) accumulate in float planes and become colour by Beer-Lambert.
#include "specimenpattern.h"

#include "hashmix.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace standin {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Object grids, in specimen pixels.
constexpr double kCellSpacing = 34;
constexpr double kBloodSpacing = 11;
constexpr double kFibreSpacing = 240;
constexpr double kDustSpacing = 260;
// A fibre starts inside its grid cell and is at most 160 + 460 = 620 px long, so 640 leaves some
// room for its width. Lengthening the fibres means raising this too, or strands would be cut off
// at region borders.
constexpr double kFibreReach = 640; // longest fibre
// The largest radius is 18, stretched by up to 1.5 and wobbled by up to 8 %: 18 * 1.5 * 1.08 =
// 29.2 px, which fits within 40.
constexpr double kCellReach = 40;   // largest cell radius with its wobble

// Optical densities per unit of stain, for red, green and blue.
constexpr float kHaem[3] = {0.650f, 0.704f, 0.286f};
constexpr float kEosin[3] = {0.072f, 0.990f, 0.105f};

// Objects mix their salt into the hash and fields turn theirs into a lattice offset, so each kind
// gets its own random pattern. Changing a value rearranges whatever is drawn with it.
enum Salt : uint64_t {
    SaltTissue = 11,
    SaltCells = 12,
    SaltVessel = 13,
    SaltStain = 14,
    SaltFlow = 15,
    SaltCell = 21,
    SaltBlood = 22,
    SaltFibre = 23,
    SaltDust = 24,
};

// A short stream of uniform numbers drawn from one grid position.
struct Draw {
    uint64_t state;
    // Negative grid positions wrap to large unsigned values, which is well defined. Hashing gy and
    // the salt before gx is mixed in keeps (gx, gy) and (gy, gx) from giving the same stream.
    Draw(int64_t gx, int64_t gy, uint64_t salt)
        : state(hashMix(uint64_t(gx) * 0x8CB92BA72F3D8DD7ull ^ hashMix(uint64_t(gy) ^ (salt << 40))))
    {}
    // The upper 53 bits fill a double's mantissa exactly, giving a value in [0, 1). Each call
    // advances the state, so the order of the calls is part of an object's identity: an extra draw
    // in the middle changes every later property.
    double next()
    {
        state = hashMix(state);
        return double(state >> 11) * 0x1.0p-53;
    }
};

// Needs e0 < e1, as equal edges would divide by zero. The result is exactly 0 below e0 and exactly
// 1 above e1, which lets callers skip work with tests such as tissue <= 0.
double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Random lattice values, interpolated smoothly: value noise in [0, 1).
struct NoiseLattice {
    std::vector<float> v = std::vector<float>(256 * 256);
    NoiseLattice()
    {
        // A fixed seed gives the same lattice in every run and process, and so the same specimen.
        Draw d(7, 7, 7);
        for (float& x : v)
            x = float(d.next());
    }
};

// A function-local static is initialised once even if several threads draw their first region
// together. Leaving it allocated means that threads still drawing at exit keep a valid lattice.
const NoiseLattice& lattice()
{
    static const NoiseLattice& l = *new NoiseLattice; // never destroyed, like the tile cache
    return l;
}

// One octave of value noise: lattice spacing `period` specimen pixels, shifted by a salt.
struct Octave {
    // The offsets are in lattice cells: salt 11 gives ox = 408.1 and oy = 590.7. The zero defaults
    // serve only as placeholders in Fbm's array until an octave is assigned.
    double inverse = 0, ox = 0, oy = 0;
    Octave() = default;
    Octave(double period, uint64_t salt)
        : inverse(1 / period), ox(double(salt % 97) * 37.1), oy(double(salt % 89) * 53.7)
    {}
    float operator()(const float* v, double x, double y) const
    {
        x = x * inverse + ox;
        y = y * inverse + oy;
        // The cast truncates towards zero, so the next two lines subtract 1 where that rounded up.
        // For x = -0.3 the cast gives 0, the correction -1, and the fraction tx becomes 0.7 rather
        // than negative.
        int64_t fx = int64_t(x), fy = int64_t(y);
        fx -= x < double(fx);
        fy -= y < double(fy);
        // Masking wraps the lattice, also for negative cells (-1 becomes 255), so an octave
        // repeats after 256 of its periods.
        const int ix = int(fx & 255), iy = int(fy & 255);
        const int ix1 = (ix + 1) & 255, iy1 = (iy + 1) & 255;
        float tx = float(x - double(fx)), ty = float(y - double(fy));
        // Easing the fractions makes the slope zero at the lattice lines, so no creases show where
        // cells meet.
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const float a = v[iy * 256 + ix], b = v[iy * 256 + ix1];
        const float c = v[iy1 * 256 + ix], d = v[iy1 * 256 + ix1];
        const float top = a + (b - a) * tx;
        return top + ((c + (d - c) * tx) - top) * ty;
    }
};

// Octaves from `period` down; octaves finer than two pixels of size `pixel` are replaced
// by their mean so that coarse pixels do not alias.
class Fbm
{
public:
    // Each octave halves both period and amplitude. With the default pixel of 0 no octave is
    // dropped; octaves beyond kMax are ignored.
    Fbm(double period, int octaves, uint64_t salt, double pixel = 0)
    {
        float amp = 1, norm = 0;
        for (int o = 0; o < octaves && o < kMax; ++o) {
            // For example, a period of 4.5 with two octaves at pixel 2 keeps the first (4.5 >= 4)
            // and drops the second (2.25 < 4), which leaves the constant 0.5 * 0.5 / 1.5 = 0.167
            // in its place.
            if (period >= 2 * pixel) {
                m_octaves[m_count] = Octave(period, salt + uint64_t(o) * 1000);
                m_amp[m_count++] = amp;
            } else {
                m_constant += 0.5f * amp;
            }
            // Dropped octaves count towards the norm too, so the kept ones have the same weight at
            // every pixel size and the mean brightness does not shift between mips.
            norm += amp;
            amp *= 0.5f;
            period *= 0.5;
        }
        for (int o = 0; o < m_count; ++o)
            m_amp[o] /= norm;
        m_constant /= norm;
    }
    float operator()(const float* v, double x, double y) const
    {
        float sum = m_constant;
        for (int o = 0; o < m_count; ++o)
            sum += m_amp[o] * m_octaves[o](v, x, y);
        return sum;
    }

private:
    static constexpr int kMax = 5;
    Octave m_octaves[kMax];
    float m_amp[kMax] = {};
    int m_count = 0;
    float m_constant = 0;
};

// Leaves the pixel size at 0, so the fields that place objects have the same value at a given
// point whatever the mip. Filtering them here would make cells appear or vanish between mips.
float fbm(const float* v, double x, double y, double period, int octaves, uint64_t salt)
{
    return Fbm(period, octaves, salt)(v, x, y);
}

// The threshold window is only 0.007 wide, so tissue ends in a fairly sharp border. The bump added
// at the origin fades from 0.22 to 0.08 at a distance of 7000 px.
double tissueField(const float* v, double x, double y)
{
    double n = fbm(v, x, y, 5200, 4, SaltTissue);
    n += 0.22 * std::exp(-(x * x + y * y) / (7000.0 * 7000.0)); // tissue at the slide's centre
    return smoothstep(0.459, 0.466, n);
}

double cellDensityField(const float* v, double x, double y)
{
    return smoothstep(0.32, 0.68, fbm(v, x, y, 700, 2, SaltCells));
}

// Vessels follow the contour where the noise crosses 0.5, which yields long thin winding bands.
// The field is 1 within 0.004 of that level and 0 beyond 0.014; at 0.009, halfway, it is 0.5.
double vesselField(const float* v, double x, double y)
{
    const double d = std::abs(fbm(v, x, y, 2600, 2, SaltVessel) - 0.5);
    return 1 - smoothstep(0.004, 0.014, d);
}

// The noise spans two full turns. Callers use the angle only through its sine and cosine, so
// values beyond one turn do no harm.
double flowAngle(const float* v, double x, double y)
{
    return fbm(v, x, y, 3000, 2, SaltFlow) * 4 * kPi;
}

// Stain planes kept per thread between regions, so drawing does not fault in fresh pages.
struct PlaneStore {
    std::vector<float> haem, eosin, neutral;
    // Kept in 8 bits because OpenCV draws anti-aliased lines only into 8-bit images; drawFibres
    // then adds it to the eosin plane.
    cv::Mat fibres;
};

// The planes being drawn: stain densities per pixel of the region.
struct Planes {
    int width, height, mip;
    double pixel;   // specimen pixels per region pixel
    int64_t x0, y0; // region origin in region pixels
    std::vector<float>& haem;
    std::vector<float>& eosin;
    std::vector<float>& neutral;
    cv::Mat& fibres;

    // Holds references into the store, which must outlive this object and serve one Planes at a
    // time, since construction wipes it.
    Planes(int64_t x, int64_t y, int w, int h, int m, PlaneStore& store)
        : width(w), height(h), mip(m), pixel(double(int64_t(1) << m)), x0(x), y0(y), haem(store.haem),
          eosin(store.eosin), neutral(store.neutral), fibres(store.fibres)
    {
        // assign() zeroes the planes but keeps their capacity, so a region no larger than an
        // earlier one needs no new allocation.
        for (std::vector<float>* plane : {&haem, &eosin, &neutral})
            plane->assign(size_t(w) * h, 0.0f);
        fibres.create(h, w, CV_8UC1);
        // create() leaves the old pixels in place when the size is unchanged, so the last region's
        // fibres have to be cleared here.
        fibres.setTo(cv::Scalar(0));
    }
    // Specimen coordinates of a pixel centre.
    double sx(int i) const { return (double(x0 + i) + 0.5) * pixel; }
    double sy(int j) const { return (double(y0 + j) + 0.5) * pixel; }
    // Specimen range covered, widened by a reach.
    double left(double reach) const { return double(x0) * pixel - reach; }
    double top(double reach) const { return double(y0) * pixel - reach; }
    double right(double reach) const { return double(x0 + width) * pixel + reach; }
    double bottom(double reach) const { return double(y0 + height) * pixel + reach; }
    // Cells of an object grid of `spacing` whose objects (reaching `reach` from their
    // cell) may touch the region.
    struct GridSpan {
        // Both ends are inclusive.
        int64_t x0, x1, y0, y1;
    };
    // Neighbouring regions both visit the cells near their common border and derive the same
    // objects from them, so an object crossing the border joins up. For x from 0 to 256, spacing
    // 34 and reach 40, the columns run from floor(-40 / 34) = -2 to floor(296 / 34) = 8.
    GridSpan grid(double spacing, double reach) const
    {
        return GridSpan{
            int64_t(std::floor(left(reach) / spacing)), int64_t(std::floor(right(reach) / spacing)),
            int64_t(std::floor(top(reach) / spacing)), int64_t(std::floor(bottom(reach) / spacing))};
    }
    // Region pixels whose centres lie within a specimen box.
    bool pixelBox(double cx, double cy, double r, int& i0, int& i1, int& j0, int& j1) const
    {
        // The box is rounded outwards, clipped to the region and inclusive at both ends, so
        // callers still test the coverage of each pixel. With cx = 100, r = 6, pixel = 2 and x0 =
        // 40 the columns are 94 / 2 - 40 = 7 to 106 / 2 - 40 = 13. An empty box returns false.
        i0 = std::max(0, int(std::floor((cx - r) / pixel - double(x0))));
        i1 = std::min(width - 1, int(std::ceil((cx + r) / pixel - double(x0))));
        j0 = std::max(0, int(std::floor((cy - r) / pixel - double(y0))));
        j1 = std::min(height - 1, int(std::ceil((cy + r) / pixel - double(y0))));
        return i0 <= i1 && j0 <= j1;
    }
};

// Low-frequency fields on a coarse grid, bilinearly spread over the region.
struct CoarseField {
    static constexpr int kStep = 8;
    // The two extra nodes let interpolation read node c + 1 even at pixel index width, which
    // drawStroma samples. For a width of 256 there are 34 columns, and pixel 256 reads nodes 32
    // and 33.
    int cols, rows;
    std::vector<float> tissue, stain, flowCos, flowSin;

    CoarseField(const Planes& p, const float* v)
        : cols(p.width / kStep + 2), rows(p.height / kStep + 2), tissue(size_t(cols) * rows),
          stain(size_t(cols) * rows), flowCos(size_t(cols) * rows), flowSin(size_t(cols) * rows)
    {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Nodes sit at region pixels 0, 8, 16 and so on, counted from the region's origin.
                // Two regions therefore interpolate from the same points only if their origins
                // differ by multiples of kStep.
                const double x = p.sx(c * kStep), y = p.sy(r * kStep);
                const size_t k = size_t(r) * cols + c;
                // Inside a vessel the stroma thins to 15 % rather than vanishing.
                tissue[k] = float(tissueField(v, x, y) * (1 - 0.85 * vesselField(v, x, y)));
                stain[k] = float(0.8 + 0.4 * fbm(v, x, y, 320, 2, SaltStain));
                const double a = flowAngle(v, x, y);
                // Storing sine and cosine keeps trigonometry out of the per-pixel loops, which
                // blend the two linearly.
                flowCos[k] = float(std::cos(a));
                flowSin[k] = float(std::sin(a));
            }
    }
    float at(const std::vector<float>& f, int i, int j) const
    {
        const int c = i / kStep, r = j / kStep;
        const float tx = float(i % kStep) / kStep, ty = float(j % kStep) / kStep;
        const size_t k = size_t(r) * cols + c;
        const float a = f[k], b = f[k + 1], cc = f[k + cols], d = f[k + cols + 1];
        return (a + (b - a) * tx) * (1 - ty) + (cc + (d - cc) * tx) * ty;
    }
};

// The connective tissue between cells: a streaky eosin wash along the local flow. The
// streaks vary slowly along a row, so they are taken at every other pixel.
void drawStroma(Planes& p, const CoarseField& f, const float* v)
{
    // Passing the pixel size lets fine texture fade to its mean: at pixel 8 the grains (period 9,
    // below 16) become a constant 0.5, while both streak octaves (60 and 30) remain.
    const Fbm streaks(60, 2, SaltStain + 7, p.pixel), grains(9, 1, SaltStain + 9, p.pixel);
    std::vector<float> rowFields(size_t(f.cols) * 4);
    // Even entries are filled up to index width, because the last odd pixel of an even-width row
    // averages itself from the entry after it.
    std::vector<float> streakRow(size_t(p.width) + 2);
    // The order fixes the index k used below: 0 tissue, 1 stain, 2 and 3 the flow's cosine and
    // sine.
    const std::vector<float>* fields[4] = {&f.tissue, &f.stain, &f.flowCos, &f.flowSin};
    for (int j = 0; j < p.height; ++j) {
        const double y = p.sy(j);
        // The coarse fields along this row.
        const int r = j / CoarseField::kStep;
        const float ty = float(j % CoarseField::kStep) / CoarseField::kStep;
        bool any = false;
        for (int c = 0; c < f.cols; ++c)
            for (int k = 0; k < 4; ++k) {
                const std::vector<float>& field = *fields[k];
                const float top = field[size_t(r) * f.cols + c], bottom = field[size_t(r + 1) * f.cols + c];
                rowFields[size_t(c) * 4 + k] = top + (bottom - top) * ty;
                // Only tissue decides whether the row is drawn. Interpolation cannot exceed its
                // nodes, so if none is above 0.001 no pixel of the row would pass the same test
                // further down.
                any = any || (k == 0 && rowFields[size_t(c) * 4] > 0.001f);
            }
        if (!any)
            continue;
        // Completes the bilinear interpolation: rowFields is already blended vertically, so only
        // the horizontal blend is left per pixel. i may be as large as width.
        auto fieldAt = [&](int i, int k) {
            const int c = i / CoarseField::kStep;
            const float tx = float(i % CoarseField::kStep) / CoarseField::kStep;
            const float a = rowFields[size_t(c) * 4 + k], b = rowFields[size_t(c + 1) * 4 + k];
            return a + (b - a) * tx;
        };
        for (int i = 0; i <= p.width; i += 2) {
            const double x = p.sx(i), ca = fieldAt(i, 2), sa = fieldAt(i, 3);
            // Turns the position into the flow's frame and stretches the coordinate across the
            // flow by 4. The noise then varies four times faster across than along it, so a period
            // of 60 gives streaks about 60 px long and 15 px wide.
            streakRow[size_t(i)] = streaks(v, x * ca + y * sa, (-x * sa + y * ca) * 4);
        }
        float* eosin = p.eosin.data() + size_t(j) * p.width;
        float* haem = p.haem.data() + size_t(j) * p.width;
        for (int i = 0; i < p.width; ++i) {
            const float t = fieldAt(i, 0);
            if (t <= 0.001f)
                continue;
            const float streak =
                (i & 1) ? 0.5f * (streakRow[size_t(i) - 1] + streakRow[size_t(i) + 1]) : streakRow[size_t(i)];
            const float grain = grains(v, p.sx(i), y);
            // With streak and grain at their mean of 0.5 the bracket is 0.10 + 0.11 + 0.03 = 0.24.
            // drawAggregate uses this 0.24, and the 0.03 of haematoxylin below, as its stroma
            // base, so change them together or the colour jumps between mips.
            eosin[i] += t * fieldAt(i, 1) * (0.10f + 0.22f * streak + 0.06f * grain);
            haem[i] += t * 0.03f;
        }
    }
}

// A smooth bump of height 1 at 0, gone at +-width.
inline float bump(double x, double width)
{
    // Value and slope both reach zero at the ends, so the bump leaves no visible edge. At half the
    // width it is 0.75 * 0.75 = 0.56.
    const double t = x / width;
    return t >= 1 || t <= -1 ? 0.0f : float((1 - t * t) * (1 - t * t));
}

// Anti-aliased coverage of a signed distance (specimen pixels, positive inside).
inline float coverage(double inside, double pixel)
{
    // The ramp is one pixel wide and centred on the outline: 0.5 on it, full half a pixel inside,
    // none half a pixel outside. At pixel 4, a point 1 px inside gets 0.75.
    return float(std::clamp(inside / pixel + 0.5, 0.0, 1.0));
}

// ca and sa are the cosine and sine of the long axis' angle. radius is the half width across that
// axis, and stretch multiplies it along the axis.
struct Ellipse {
    double cx, cy, radius, stretch, ca, sa, wobble2, wobble3;

    // Signed distance to the outline, approximately, positive inside.
    double inside(double x, double y) const
    {
        const double dx = x - cx, dy = y - cy;
        // Rotates into the ellipse's own axes and shrinks the long one, so the outline becomes a
        // circle. Distances along the long axis come out too short by the stretch, hence the
        // approximation.
        const double ex = (dx * ca + dy * sa) / stretch, ey = -dx * sa + dy * ca;
        const double r = std::sqrt(ex * ex + ey * ey);
        if (r < 1e-9)
            return radius;
        const double c1 = ex / r, s1 = ey / r;
        // Double and triple angles come from the sums of angles, which avoids trigonometric calls
        // per pixel: c2 is cos 2a, s2 sin 2a and s3 sin 3a.
        const double c2 = c1 * c1 - s1 * s1, s2 = 2 * c1 * s1;
        const double s3 = s1 * c2 + c1 * s2;
        return radius * (1 + wobble2 * c2 + wobble3 * s3) - r;
    }
};

// Each grid cell yields at most one tissue cell, and overlapping cells add their densities. Shape,
// place and texture are all drawn from the grid position before the region is consulted, so each
// region that touches a cell sees the same one.
void drawCells(Planes& p, const float* v)
{
    const double pixel = p.pixel;
    const Planes::GridSpan g = p.grid(kCellSpacing, kCellReach);
    for (int64_t gy = g.y0; gy <= g.y1; ++gy)
        for (int64_t gx = g.x0; gx <= g.x1; ++gx) {
            // The braced initialisers below evaluate their draws from left to right by the
            // language's rules. Turning them into ordinary call arguments would leave that order
            // open and could change the cells.
            Draw d(gx, gy, SaltCell);
            // Keeping the centre between 0.15 and 0.85 of the grid cell holds side-by-side
            // neighbours at least 0.3 * 34 = 10.2 px apart.
            const double cx = (double(gx) + 0.15 + 0.7 * d.next()) * kCellSpacing;
            const double cy = (double(gy) + 0.15 + 0.7 * d.next()) * kCellSpacing;
            const double presence = d.next();
            const double tissue = tissueField(v, cx, cy) * (1 - vesselField(v, cx, cy));
            // In full tissue a grid cell is filled with a chance of 12 % where the density field
            // is 0, rising to certainty where it is 1. Vessels hold no cells at their core.
            if (tissue <= 0 || presence > tissue * (0.12 + 0.88 * cellDensityField(v, cx, cy)))
                continue;
            const bool small = d.next() < 0.22; // lymphocyte-like: little cytoplasm
            const double angle = d.next() * 2 * kPi;
            Ellipse cell{cx,
                         cy,
                         small ? 5.5 + 1.5 * d.next() : 11 + 7 * d.next(),
                         1 + 0.5 * d.next(),
                         std::cos(angle),
                         std::sin(angle),
                         0.08 * (d.next() - 0.5),
                         0.08 * (d.next() - 0.5)};
            const double nr = cell.radius * (small ? 0.78 : 0.34 + 0.14 * d.next());
            const double off = small ? 0.05 : 0.25 * d.next();
            const double nAngle = d.next() * 2 * kPi;
            Ellipse nucleus{cx + off * cell.radius * std::cos(nAngle),
                            cy + off * cell.radius * std::sin(nAngle),
                            nr,
                            1 + 0.25 * d.next(),
                            std::cos(angle + 0.5),
                            std::sin(angle + 0.5),
                            0.06 * (d.next() - 0.5),
                            0.06 * (d.next() - 0.5)};
            const double nlAngle = d.next() * 2 * kPi;
            const double nlx = nucleus.cx + 0.35 * nr * std::cos(nlAngle);
            const double nly = nucleus.cy + 0.35 * nr * std::sin(nlAngle);
            // Zero marks a nucleus without this inner spot; the pixel loop tests for it.
            const double nlr = small ? 0 : 0.9 + 0.8 * d.next();
            const float cyto = float((small ? 0.22 : 0.34 + 0.2 * d.next()) * (0.7 + 0.3 * tissue));
            const float chromatinDensity = float(small ? 1.35 : 0.8 + 0.35 * d.next());
            // Serves as a noise salt. Octave reduces it modulo 97 and 89, so cells share one
            // lattice but start at up to 97 * 89 = 8633 different offsets.
            const uint64_t texture = uint64_t(d.next() * 1e6);
            const Fbm granules(3.5, 1, texture, pixel), chromatin(4.5, 2, texture + 17, pixel);

            // The factor 1.1 covers the wobble of at most 8 %, and the two pixels cover the
            // anti-aliased rim.
            const double reach = cell.radius * cell.stretch * 1.1 + 2 * pixel;
            int i0, i1, j0, j1;
            if (!p.pixelBox(cx, cy, reach, i0, i1, j0, j1))
                continue;
            for (int j = j0; j <= j1; ++j) {
                const double y = p.sy(j);
                for (int i = i0; i <= i1; ++i) {
                    const double x = p.sx(i);
                    const double in = cell.inside(x, y);
                    const float cov = coverage(in, pixel);
                    if (cov <= 0)
                        continue;
                    const size_t k = size_t(j) * p.width + i;
                    const float rim = bump(in, 1.6); // membrane, about 1 px
                    p.eosin[k] += cov * (cyto * (0.8f + 0.4f * granules(v, x, y)) + 0.28f * rim);
                    const double nin = nucleus.inside(x, y);
                    const float ncov = coverage(nin, pixel);
                    // The nucleus is reached only for pixels the cell covers, so a nucleus lying
                    // partly outside its cell is clipped by the cell's outline.
                    if (ncov <= 0)
                        continue;
                    float h = chromatinDensity * (0.55f + 0.8f * chromatin(v, x, y)) + 0.35f * bump(nin, 1.3);
                    if (nlr > 0) {
                        const double dn = nlr - std::hypot(x - nlx, y - nly);
                        h += 0.7f * coverage(dn, pixel);
                    }
                    p.haem[k] += ncov * h;
                    // Takes back part of the cytoplasm's eosin just added. Scaling by both
                    // coverages lets the loss fade out along either outline.
                    p.eosin[k] -= ncov * cov * 0.12f;
                }
            }
        }
}

// Red blood cells crowd along the vessels: pale-centred eosin discs.
void drawBlood(Planes& p, const float* v)
{
    const double pixel = p.pixel;
    // A centre lies at least 1.1 px inside its grid cell and a radius is at most 4.2, so a disc
    // sticks out by no more than 3.1 px.
    const double reach = 6;
    const Planes::GridSpan g = p.grid(kBloodSpacing, reach);
    for (int64_t gy = g.y0; gy <= g.y1; ++gy)
        for (int64_t gx = g.x0; gx <= g.x1; ++gx) {
            // Cheap test first: most grid cells are far from any vessel.
            const double gcx = (double(gx) + 0.5) * kBloodSpacing, gcy = (double(gy) + 0.5) * kBloodSpacing;
            const double vessel = vesselField(v, gcx, gcy);
            Draw d(gx, gy, SaltBlood);
            // The chance is up to 85 % in a vessel and 0.4 % elsewhere. As it is tested first, the
            // costlier tissue field is evaluated only for the few grid cells that pass.
            const double chance = d.next();
            // Vessels run through the tissue; a few cells stray away from them.
            if (chance > std::max(0.85 * vessel, 0.004) || tissueField(v, gcx, gcy) < 0.5)
                continue;
            const double cx = gcx + (d.next() - 0.5) * 0.8 * kBloodSpacing;
            const double cy = gcy + (d.next() - 0.5) * 0.8 * kBloodSpacing;
            const double r = 3.6 + 0.6 * d.next();
            int i0, i1, j0, j1;
            if (!p.pixelBox(cx, cy, r + 2 * pixel, i0, i1, j0, j1))
                continue;
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    const double dist = std::hypot(p.sx(i) - cx, p.sy(j) - cy);
                    const float cov = coverage(r - dist, pixel);
                    // The density is 1.05 - 0.47 = 0.58 at the centre and rises to 1.05 from 2.6
                    // px outwards.
                    if (cov > 0)
                        p.eosin[size_t(j) * p.width + i] += cov * (1.05f - 0.47f * bump(dist, 2.6));
                }
        }
}

// Collagen fibres: long wavy strands, denser where cells are few.
void drawFibres(Planes& p, const float* v)
{
    cv::Mat& plane = p.fibres;
    const double pixel = p.pixel;
    constexpr int kPoints = 24;
    // Points are passed to OpenCV with 4 fractional bits, in sixteenths of a pixel. Whole pixels
    // would make the gentle waves look jagged.
    constexpr int kShift = 4;
    std::vector<cv::Point> points(kPoints);
    const Planes::GridSpan g = p.grid(kFibreSpacing, kFibreReach);
    for (int64_t gy = g.y0; gy <= g.y1; ++gy)
        for (int64_t gx = g.x0; gx <= g.x1; ++gx) {
            const double gcx = (double(gx) + 0.5) * kFibreSpacing, gcy = (double(gy) + 0.5) * kFibreSpacing;
            const double tissue = tissueField(v, gcx, gcy);
            if (tissue <= 0)
                continue;
            const double sparse = 1 - cellDensityField(v, gcx, gcy);
            Draw d(gx, gy, SaltFibre);
            // In full tissue without cells this is int(4.5 * u + 0.3), so 0 to 4 fibres; where
            // cells are densest it is int(0.3 * u + 0.3), which is 0.
            const int count = int(tissue * (0.3 + 4.2 * sparse * sparse) * d.next() + 0.3);
            for (int n = 0; n < count; ++n) {
                double x = (double(gx) + d.next()) * kFibreSpacing;
                double y = (double(gy) + d.next()) * kFibreSpacing;
                double angle = flowAngle(v, x, y) + (d.next() - 0.5) * 0.8;
                const double length = 160 + 460 * d.next();
                const double bend = (d.next() - 0.5) * 0.05, wave = d.next() * 0.08, phase = d.next() * 6.3;
                const double width = 1.2 + 2.8 * d.next();
                // 24 points bound 23 segments, so the strand has the intended length.
                const double step = length / (kPoints - 1);
                for (int k = 0; k < kPoints; ++k) {
                    points[k] = cv::Point(int(std::lround((x / pixel - double(p.x0)) * (1 << kShift))),
                                          int(std::lround((y / pixel - double(p.y0)) * (1 << kShift))));
                    // bend turns the strand steadily one way while the sine makes it sway. The
                    // heading changes before the step, so the first segment is affected too.
                    angle += bend + wave * std::sin(phase + k * 0.7);
                    x += step * std::cos(angle);
                    y += step * std::sin(angle);
                }
                const double thick = width / pixel;
                // OpenCV draws no line thinner than one pixel, so thinner strands are made fainter
                // instead: a width of 2 at pixel 4 is 0.5 px thick and gets half the strength.
                const double strength = (0.55 + 0.45 * d.next()) * std::min(1.0, thick);
                // Lines are painted over one another, not summed, so where fibres cross the later
                // one prevails. The fixed scan order of the grid keeps that outcome the same in
                // neighbouring regions.
                cv::polylines(plane, points, false, cv::Scalar(std::round(255 * strength)),
                              std::max(1, int(std::lround(thick))), cv::LINE_AA, kShift);
            }
        }
    // Full strength, 255, adds an eosin density of 1.25.
    for (int j = 0; j < p.height; ++j) {
        const uint8_t* row = plane.ptr<uint8_t>(j);
        float* e = p.eosin.data() + size_t(j) * p.width;
        for (int i = 0; i < p.width; ++i)
            e[i] += row[i] * (1.25f / 255.0f);
    }
}

// Specks of dust on the glass: small, dark, neutral.
void drawDust(Planes& p)
{
    const double pixel = p.pixel;
    // With the largest radius of 2.6 the second disc is 1.82 in radius and up to 1.3 px off on
    // each axis, so a speck reaches 3.12 px at most.
    const double reach = 4;
    const Planes::GridSpan g = p.grid(kDustSpacing, reach);
    for (int64_t gy = g.y0; gy <= g.y1; ++gy)
        for (int64_t gx = g.x0; gx <= g.x1; ++gx) {
            Draw d(gx, gy, SaltDust);
            if (d.next() > 0.25)
                continue;
            const double cx = (double(gx) + d.next()) * kDustSpacing;
            const double cy = (double(gy) + d.next()) * kDustSpacing;
            const double r = 0.8 + 1.8 * d.next();
            const double density = 0.4 + 0.9 * d.next();
            const double ox = (d.next() - 0.5) * r, oy = (d.next() - 0.5) * r;
            int i0, i1, j0, j1;
            if (!p.pixelBox(cx, cy, 2 * r + 2 * pixel, i0, i1, j0, j1))
                continue;
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    const double x = p.sx(i), y = p.sy(j);
                    // The larger of two signed distances is the union of two discs, which makes
                    // the speck irregular without counting their overlap twice.
                    const double in = std::max(r - std::hypot(x - cx, y - cy),
                                               0.7 * r - std::hypot(x - cx - ox, y - cy - oy));
                    const float cov = coverage(in, pixel);
                    if (cov > 0)
                        p.neutral[size_t(j) * p.width + i] += cov * float(density);
                }
        }
}

// exp(-density) in steps of 1/256 up to a density of 8, scaled to the glass level.
struct Absorption {
    static constexpr int kSteps = 256;
    static constexpr int kSize = 8 * kSteps + 1;
    float table[kSize];
    Absorption()
    {
        for (int i = 0; i < kSize; ++i)
            table[i] = float(kGlassLevel * std::exp(-double(i) / kSteps));
    }
    uint8_t operator()(float density) const
    {
        // Rounds to the nearest step: a density of 1 reads entry 256. Densities above 8 use the
        // last entry, where less than 0.04 % of the light is left.
        const int i = std::clamp(int(density * kSteps + 0.5f), 0, kSize - 1);
        return uint8_t(table[i] + 0.5f);
    }
};

const Absorption& absorption()
{
    static const Absorption& a = *new Absorption;
    return a;
}

// From this mip on a pixel holds many cells (16 specimen pixels or more): the region is
// drawn from the fields alone, as the light that the mixture of what a pixel covers lets
// through (stroma with fibres, cytoplasm, nuclei, red blood cells).
constexpr int kAggregateMip = 4;

// Evaluates the fields once per pixel, at its centre, and needs no planes. Its fractions and
// densities mirror the averages of the detailed drawing, so a change there usually needs one here
// to keep the mips alike.
void drawAggregate(int64_t x0, int64_t y0, int width, int height, int mip, uint8_t* bgr, int64_t stride)
{
    const float* v = lattice().v.data();
    const double pixel = double(int64_t(1) << mip);
    for (int j = 0; j < height; ++j) {
        const double y = (double(y0 + j) + 0.5) * pixel;
        uint8_t* out = bgr + j * stride;
        for (int i = 0; i < width; ++i) {
            const double x = (double(x0 + i) + 0.5) * pixel;
            const double tissue = tissueField(v, x, y);
            double light[3] = {1, 1, 1};
            if (tissue > 0) {
                const double vessel = vesselField(v, x, y), cells = cellDensityField(v, x, y);
                const double sparse = 1 - cells;
                // The factor 0.12 + 0.88 * cells repeats the chance used in drawCells. In full,
                // dense tissue without vessels, cells cover 0.58 of the pixel and nuclei 0.19 *
                // 0.58 = 0.11 of it.
                const double cellFraction =
                    std::min(0.8, 0.58 * tissue * (1 - vessel) * (0.12 + 0.88 * cells));
                const double nucleusFraction = 0.19 * cellFraction;
                // Capped by what the cells leave free, so the stroma's fraction cannot turn
                // negative and the four parts add up to 1.
                const double bloodFraction = std::min(1 - cellFraction, 0.34 * vessel * tissue);
                // The second term stands for the fibres and follows the count formula of
                // drawFibres, so they add more where cells are sparse.
                const double baseE =
                    tissue * (1 - 0.85 * vessel) * 0.24 + tissue * (0.3 + 4.2 * sparse * sparse) * 0.0085;
                const double baseH = tissue * 0.03;
                const struct {
                    double fraction, h, e;
                } parts[4] = {{1 - cellFraction - bloodFraction, 0, 0},
                              {cellFraction - nucleusFraction, 0, 0.45},
                              {nucleusFraction, 1.1, 0.3},
                              {bloodFraction, 0, 1.0}};
                // Averages the light of the parts, not their densities. The exponential is not
                // linear, so averaging densities first would give a darker colour than the
                // detailed mips show when shrunk.
                for (int c = 0; c < 3; ++c) { // red, green, blue
                    light[c] = 0;
                    for (const auto& part : parts)
                        light[c] += part.fraction *
                                    std::exp(-((baseH + part.h) * kHaem[c] + (baseE + part.e) * kEosin[c]));
                }
            }
            // The light is in red, green, blue order and the output in blue, green, red, hence 2 -
            // c.
            for (int c = 0; c < 3; ++c)
                out[3 * i + 2 - c] = uint8_t(std::lround(std::clamp(kGlassLevel * light[c], 0.0, 255.0)));
        }
    }
}

} // namespace

// bgr must hold height rows that start stride bytes apart, each with 3 * width bytes to write.
// With an invalid size, mip or pointer it returns and leaves the buffer as it was.
void drawSpecimenRegion(int64_t x0, int64_t y0, int width, int height, int mip, uint8_t* bgr, int64_t stride)
{
    if (width <= 0 || height <= 0 || !bgr || mip < 0 || mip > 20)
        return;
    if (mip >= kAggregateMip)
        return drawAggregate(x0, y0, width, height, mip, bgr, stride);
    const float* v = lattice().v.data();
    // One store per thread lets threads draw regions at the same time without locks. Its memory
    // stays with the thread between calls.
    thread_local PlaneStore store;
    Planes p(x0, y0, width, height, mip, store);
    const CoarseField field(p, v);
    // The draw steps add to the planes, and colour is made only after the last of them, since
    // densities add up but light does not.
    drawStroma(p, field, v);
    drawFibres(p, v);
    drawCells(p, v);
    drawBlood(p, v);
    drawDust(p);
    const Absorption& a = absorption();
    for (int j = 0; j < height; ++j) {
        uint8_t* out = bgr + j * stride;
        const size_t row = size_t(j) * width;
        for (int i = 0; i < width; ++i) {
            // Cells subtract eosin under their nuclei, so the sums are held at zero or above
            // before conversion.
            const float h = std::max(0.0f, p.haem[row + i]), e = std::max(0.0f, p.eosin[row + i]);
            const float n = p.neutral[row + i];
            // Bytes go out as blue, green, red, so the stain tables are read backwards. Dust adds
            // the same density to all three, which makes it grey.
            out[3 * i + 0] = a(h * kHaem[2] + e * kEosin[2] + n);
            out[3 * i + 1] = a(h * kHaem[1] + e * kEosin[1] + n);
            out[3 * i + 2] = a(h * kHaem[0] + e * kEosin[0] + n);
        }
    }
}

double depthX(int term, double x)
{
    // Each table needs kDepthTerms entries. If that count grew without new values, the added
    // periods would be zero and the division below would fail to give a usable depth.
    static constexpr double amplitude[kDepthTerms] = {7.0, 4.0, 2.2, 0.8};
    static constexpr double period[kDepthTerms] = {21000, 5300, 1900, 700};
    static constexpr double phase[kDepthTerms] = {0.3, 1.9, 4.1, 2.6};
    if (term < 0 || term >= kDepthTerms)
        return 0;
    return amplitude[term] * std::sin(2 * kPi * x / period[term] + phase[term]);
}

// Carries no amplitude, as depthX already holds it; scaling here as well would apply it twice.
double depthY(int term, double y)
{
    static constexpr double period[kDepthTerms] = {17000, 6100, 2300, 640};
    static constexpr double phase[kDepthTerms] = {1.1, 0.4, 3.3, 5.0};
    if (term < 0 || term >= kDepthTerms)
        return 0;
    return std::cos(2 * kPi * y / period[term] + phase[term]);
}

// Each term is a product of an x part and a y part, so a caller filling a grid can compute the
// parts once per column and row. The amplitudes sum to 14, which bounds the depth to -14 to 14.
double sectionDepth(double x, double y)
{
    double depth = 0;
    for (int k = 0; k < kDepthTerms; ++k)
        depth += depthX(k, x) * depthY(k, y);
    return depth;
}

} // namespace standin
