// BMP files exchanged with ImageMagick. magick_interop.py writes ImageMagick's files and their pixels
// (raw RGB, top row first) into <folder>/in before this program runs; this program reads them, and
// writes its own files with their expected pixels into <folder>/out, which the script then has
// ImageMagick read back. Without --magick-dir these tests are skipped.
#include "tests/win/imaging/DibTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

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

        CPixelTarget stretched(2 * w, 2 * h);
        dib.Stretch(stretched.DC(), 0, 0, 2 * w, 2 * h);
        EXPECT_TRUE(Shows(stretched, 0, 0, 2 * w, 2 * h, picture, 0, 0, 2)) << "Stretch";

        // The lower right part of the picture, one pixel in from the target's corner.
        const CRect src(w / 3, h / 4, w, h);
        const CRect dest(1, 1, 1 + src.Width(), 1 + src.Height());
        CPixelTarget painted(w + 1, h + 1);
        EXPECT_GT(dib.Paint(painted.DC(), &dest, &src), 0);
        EXPECT_TRUE(Shows(painted, 1, 1, src.Width(), src.Height(), picture, src.left, src.top)) << "Paint";
        EXPECT_EQ(painted.At(0, 0), painted.Fill());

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

} // namespace
