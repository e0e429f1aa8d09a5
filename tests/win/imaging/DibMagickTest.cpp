// BMP files exchanged with ImageMagick. magick_interop.py writes ImageMagick's files and their pixels
// (raw RGB, top row first) into <folder>/in before this program runs; this program reads them, and
// writes its own files with their expected pixels into <folder>/out, which the script then has
// ImageMagick read back. Without --magick-dir these tests are skipped.
#include "tests/win/imaging/DibTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using namespace dibtest;

namespace {

const int kBitDepths[] = {1, 4, 8, 24};
const int kWidths[] = {1, 3, 33, 165};
const int kHeight = 20; // as the script makes them
const int kRunLengthWidths[] = {1, 33, 165, 440};

std::string Name(const char* prefix, int nBits, int nWidth) {
    return std::string(prefix) + "_" + std::to_string(nBits) + "_" + std::to_string(nWidth);
}

class DibMagick : public ::testing::Test {
protected:
    void SetUp() override {
        if (g_strMagickDir.empty())
            GTEST_SKIP() << "no --magick-dir given";
        ::CreateDirectoryA(Out("").c_str(), nullptr);
    }
    static std::string In(const std::string& file) { return g_strMagickDir + "/in/" + file; }
    static std::string Out(const std::string& file) { return g_strMagickDir + "/out/" + file; }

    // Records a written file and its expected pixels for the script.
    static void Expect(const std::string& stem, const Bytes& rgb) {
        WriteBytes(Out(stem + ".rgb"), rgb);
        std::ofstream list(Out("written.txt"), std::ios::app);
        list << stem << ".bmp\n";
    }
};

Bytes Pixels(const CDib& dib) {
    Bytes rgb;
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const Rgb c = DibPixel(dib, x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

TEST_F(DibMagick, ImageMagickFilesReadWithTheirPixels) {
    for (int nBits : kBitDepths) {
        for (int nWidth : kWidths) {
            const std::string stem = Name("im", nBits, nWidth);
            SCOPED_TRACE(stem);
            const Bytes expected = ReadBytes(In(stem + ".rgb"));
            CDib dib;
            ASSERT_TRUE(dib.Load(In(stem + ".bmp").c_str()));
            EXPECT_EQ(dib.GetBitCount(), nBits);
            ASSERT_EQ(dib.GetWidth(), nWidth);
            ASSERT_EQ(dib.GetHeight(), kHeight);
            EXPECT_EQ(Pixels(dib), expected);

            // GDI draws the same pixels from what the CDib holds.
            CPixelTarget target(nWidth, kHeight);
            dib.Draw(target.DC(), 0, 0);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < nWidth; ++x) {
                    const BYTE* p = &expected[3 * size_t(y * nWidth + x)];
                    ASSERT_EQ(target.At(x, y), (Rgb{p[0], p[1], p[2]})) << x << "," << y;
                }
            }

            // Written again, for ImageMagick to read back.
            const std::string resaved = Name("resaved", nBits, nWidth);
            ASSERT_TRUE(dib.Save(Out(resaved + ".bmp").c_str()));
            Expect(resaved, expected);
        }
    }
}

// Pixel (x, y), counted from the top, of ImageMagick's decoding of a picture nWidth pixels wide.
using PixelOf = std::function<Rgb(int x, int y)>;
PixelOf RgbPixels(const Bytes& rgb, int nWidth) {
    return [&rgb, nWidth](int x, int y) {
        const BYTE* p = &rgb.at(3 * (size_t(y) * size_t(nWidth) + size_t(x)));
        return Rgb{p[0], p[1], p[2]};
    };
}

// Target pixels (left + X, top + Y) for X below cx and Y below cy show picture pixel
// (x0 + X / nScale, y0 + Y / nScale).
::testing::AssertionResult Shows(const CPixelTarget& target, int left, int top, int cx, int cy,
                                 const PixelOf& picture, int x0, int y0, int nScale = 1) {
    for (int y = 0; y < cy; ++y) {
        for (int x = 0; x < cx; ++x) {
            const Rgb want = picture(x0 + x / nScale, y0 + y / nScale);
            const Rgb got = target.At(left + x, top + y);
            if (got != want) {
                return ::testing::AssertionFailure() << "target pixel " << left + x << "," << top + y
                                                     << " is " << ToString(got) << ", not " << ToString(want);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Stretched to twice its size, and painted in part (the lower right part, one pixel in from the
// target's corner), the picture shows the pixels of `picture`.
void ExpectStretchAndPaintShow(CDib& dib, const PixelOf& picture) {
    const int w = dib.GetWidth(), h = dib.GetHeight();
    CPixelTarget stretched(2 * w, 2 * h);
    dib.Stretch(stretched.DC(), 0, 0, 2 * w, 2 * h);
    EXPECT_TRUE(Shows(stretched, 0, 0, 2 * w, 2 * h, picture, 0, 0, 2)) << "Stretch";
    const CRect src(w / 3, h / 4, w, h);
    const CRect dest(1, 1, 1 + src.Width(), 1 + src.Height());
    CPixelTarget painted(w + 1, h + 1);
    EXPECT_GT(dib.Paint(painted.DC(), &dest, &src), 0);
    EXPECT_TRUE(Shows(painted, 1, 1, src.Width(), src.Height(), picture, src.left, src.top)) << "Paint";
    EXPECT_EQ(painted.At(0, 0), painted.Fill());
}

std::vector<std::string> RunLengthStems() {
    std::vector<std::string> stems;
    for (int nWidth : kRunLengthWidths) {
        stems.push_back("rle8_flat_" + std::to_string(nWidth));  // stream shorter than the rows
        stems.push_back("rle8_noisy_" + std::to_string(nWidth)); // stream longer than the rows
        stems.push_back("rle4_" + std::to_string(nWidth));       // the script's own encoder
    }
    stems.push_back("art_rle_sample"); // the program's own RLE8 picture, 19 x 39
    return stems;
}

// The stream stays compressed in the CDib; GDI decodes it for every kind of drawing into the picture
// that was encoded, and it is saved whole, so that ImageMagick reads the saved file with the pixels it
// reads from the original.
TEST_F(DibMagick, RunLengthFilesLoadDrawAndSaveIntact) {
    CTempFolder scratch;
    for (const std::string& stem : RunLengthStems()) {
        SCOPED_TRACE(stem);
        const Bytes file = ReadBytes(In(stem + ".bmp"));
        const Bytes expected = ReadBytes(In(stem + ".rgb"));
        const DWORD dwOffBits = LE32(file, 10), dwCompression = LE32(file, 30), dwStream = LE32(file, 34);
        CDib dib;
        ASSERT_TRUE(dib.Load(In(stem + ".bmp").c_str()));
        const BITMAPINFOHEADER& bih = dib.GetBitmapInfo()->bmiHeader;
        EXPECT_EQ(bih.biCompression, dwCompression);
        EXPECT_EQ(bih.biSizeImage, dwStream);
        ASSERT_EQ(BlockSize(dib.GetBits()), dwStream);
        EXPECT_TRUE(std::equal(dib.GetBits(), dib.GetBits() + dwStream, file.begin() + dwOffBits));
        const int w = dib.GetWidth(), h = dib.GetHeight();
        ASSERT_EQ(expected.size(), 3 * size_t(w) * size_t(h));
        const PixelOf picture = RgbPixels(expected, w);

        CPixelTarget drawn(w, h);
        dib.Draw(drawn.DC(), 0, 0);
        EXPECT_TRUE(Shows(drawn, 0, 0, w, h, picture, 0, 0)) << "Draw";

        ExpectStretchAndPaintShow(dib, picture);

        const std::string resaved = "resaved_" + stem;
        ASSERT_TRUE(dib.Save(Out(resaved + ".bmp").c_str()));
        const Bytes out = ReadBytes(Out(resaved + ".bmp"));
        const DWORD dwOutOffBits = dib.GetBitCount() == 8 ? 1078 : 118;
        ASSERT_EQ(out.size(), dwOutOffBits + dwStream);
        EXPECT_EQ(LE32(out, 2), out.size());
        EXPECT_EQ(LE32(out, 10), dwOutOffBits);
        EXPECT_EQ(LE32(out, 30), dwCompression);
        EXPECT_EQ(LE32(out, 34), dwStream);
        EXPECT_TRUE(std::equal(out.begin() + dwOutOffBits, out.end(), file.begin() + dwOffBits));
        Expect(resaved, ReadBytes(In(stem + ".magick.rgb")));

        // A header that leaves the stream's length 0 is given it: GDI decodes by it.
        Bytes unsized = file;
        std::fill_n(unsized.begin() + 34, 4, 0);
        WriteBytes(scratch.Path("unsized.bmp"), unsized);
        CDib fromUnsized;
        ASSERT_TRUE(fromUnsized.Load(scratch.Path("unsized.bmp").c_str()));
        EXPECT_EQ(fromUnsized.GetBitmapInfo()->bmiHeader.biSizeImage, LE32(file, 2) - dwOffBits);
        CPixelTarget drawnUnsized(w, h);
        fromUnsized.Draw(drawnUnsized.DC(), 0, 0);
        EXPECT_TRUE(Shows(drawnUnsized, 0, 0, w, h, picture, 0, 0)) << "Draw, biSizeImage 0 in the file";
    }
}

TEST_F(DibMagick, PicturesMadeFromBitmapsAreWrittenForImageMagick) {
    // 32-bit bitmaps become 24-bit pictures.
    for (int nBits : {1, 4, 8, 24, 32}) {
        for (int nWidth : kWidths) {
            const std::string stem = Name("made", nBits, nWidth);
            SCOPED_TRACE(stem);
            CBitmap bitmap;
            bitmap.Attach(MakePatternBitmap(nBits, nWidth, kHeight));
            CClientDC dc(dibtest::DesktopWindow());
            CDib dib;
            ASSERT_TRUE(dib.CreateFromBitmap(&dc, &bitmap));
            Bytes expected;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < nWidth; ++x) {
                    const Rgb c = PatternColour(nBits, x, y);
                    expected.insert(expected.end(), {c.r, c.g, c.b});
                }
            }
            ASSERT_TRUE(dib.Save(Out(stem + ".bmp").c_str()));
            Expect(stem, expected);
        }
    }
}

// A file of colour masks or stored top-down, with the bits each colour channel holds in it.
struct MaskedFile {
    std::string stem;
    int bits[3];
};

// The files the script lists in masked.txt: written by Pillow and ImageMagick where they write the
// form, else by the script's own encoder.
std::vector<MaskedFile> MaskedFiles(const std::string& list) {
    std::vector<MaskedFile> files;
    const Bytes text = ReadBytes(list);
    std::istringstream lines(std::string(text.begin(), text.end()));
    MaskedFile f;
    while (lines >> f.stem >> f.bits[0] >> f.bits[1] >> f.bits[2])
        files.push_back(f);
    return files;
}

// Two colours agree in the bits each channel stores. GDI widens a 5- or 6-bit channel to 8 bits in its
// own way, as ImageMagick and Pillow do in theirs (5-bit 0x10 is 0x84 to ImageMagick, 0x83 to
// Pillow); the stored bits are what all of them must show.
bool SameStoredBits(const Rgb& a, const Rgb& b, const int bits[3]) {
    return a.r >> (8 - bits[0]) == b.r >> (8 - bits[0]) && a.g >> (8 - bits[1]) == b.g >> (8 - bits[1]) &&
           a.b >> (8 - bits[2]) == b.b >> (8 - bits[2]);
}

::testing::AssertionResult DrawnAs(const CPixelTarget& target, const PixelOf& decoded, const int bits[3],
                                   const char* decoder) {
    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            if (!SameStoredBits(target.At(x, y), decoded(x, y), bits)) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << ToString(target.At(x, y)) << ", " << decoder
                       << " reads " << ToString(decoded(x, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// 16- and 32-bit files with colour masks and files stored top row first load with their masks and row
// order, draw as ImageMagick and Pillow decode them, and are saved with the masks and table counted in
// bfOffBits and bfSize and the rows in the order they came: the saved copy draws the same, and the
// check step has both programs read it as they read the original.
TEST_F(DibMagick, MaskedAndTopDownFilesLoadDrawAndSaveIntact) {
    const std::vector<MaskedFile> files = MaskedFiles(In("masked.txt"));
    ASSERT_FALSE(files.empty());
    for (const MaskedFile& m : files) {
        SCOPED_TRACE(m.stem);
        const Bytes file = ReadBytes(In(m.stem + ".bmp"));
        const Bytes magick = ReadBytes(In(m.stem + ".magick.rgb"));
        const Bytes pillow = ReadBytes(In(m.stem + ".pil.rgb"));
        const DWORD dwOffBits = LE32(file, 10);
        const LONG nFileHeight = LONG(LE32(file, 22));
        CDib dib;
        ASSERT_TRUE(dib.Load(In(m.stem + ".bmp").c_str()));
        const BITMAPINFOHEADER& bih = dib.GetBitmapInfo()->bmiHeader;
        EXPECT_EQ(bih.biHeight, nFileHeight);
        EXPECT_EQ(bih.biCompression, LE32(file, 30));
        // Masks and table, as the file has them between its headers and its pixel array.
        const BYTE* pHeld = reinterpret_cast<const BYTE*>(dib.GetColorTable());
        EXPECT_TRUE(std::equal(file.begin() + 54, file.begin() + dwOffBits, pHeld));

        // The picture's size in pixels, whichever order its rows come in: a target of that size holds it.
        const int w = dib.GetWidth(), h = dib.GetHeight();
        ASSERT_EQ(h, std::abs(nFileHeight));
        EXPECT_EQ(dib.IsTopDown(), nFileHeight < 0);
        ASSERT_EQ(magick.size(), 3 * size_t(w) * size_t(h));
        CPixelTarget drawn(w, h);
        dib.Draw(drawn.DC(), 0, 0);
        EXPECT_TRUE(DrawnAs(drawn, RgbPixels(magick, w), m.bits, "ImageMagick"));
        EXPECT_TRUE(DrawnAs(drawn, RgbPixels(pillow, w), m.bits, "Pillow"));

        // Stretched and painted in part, the picture shows the same pixels, the right way up.
        const PixelOf picture = [&drawn](int x, int y) { return drawn.At(x, y); };
        ExpectStretchAndPaintShow(dib, picture);

        const std::string resaved = "resaved_" + m.stem;
        ASSERT_TRUE(dib.Save(Out(resaved + ".bmp").c_str()));
        const Bytes out = ReadBytes(Out(resaved + ".bmp"));
        ASSERT_GE(out.size(), dwOffBits);
        EXPECT_EQ(LE32(out, 2), out.size());
        EXPECT_EQ(LE32(out, 10), dwOffBits);
        EXPECT_TRUE(std::equal(out.begin() + 14, out.begin() + 34, file.begin() + 14)); // up to biSizeImage
        EXPECT_EQ(LE32(out, 34), 0u);
        EXPECT_TRUE(std::equal(out.begin() + 38, out.begin() + dwOffBits, file.begin() + 38));
        const size_t nRows = size_t(CDib::AlignedRowBytes(bih.biBitCount, UINT(w))) * size_t(h);
        ASSERT_EQ(out.size(), dwOffBits + nRows);
        EXPECT_TRUE(std::equal(out.begin() + dwOffBits, out.end(), file.begin() + dwOffBits));

        CDib copy;
        ASSERT_TRUE(copy.Load(Out(resaved + ".bmp").c_str()));
        CPixelTarget redrawn(w, h);
        copy.Draw(redrawn.DC(), 0, 0);
        EXPECT_TRUE(Shows(redrawn, 0, 0, w, h, picture, 0, 0)) << "the saved copy";
        WriteBytes(Out(resaved + ".pil.rgb"), pillow);
        Expect(resaved, magick);
    }
}

} // namespace
