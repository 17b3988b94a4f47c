#include "tools/batch/batch_pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "display/stereo.h"
#include "tools/batch/batch_export.h"
#include "tools/batch/batch_options.h"

namespace aerostep::batch {
namespace {

// Parses a command line as aerostep-batch does; returns the error, "" if accepted.
std::string Check(const std::vector<std::string>& args, PictureOptions& out) {
    std::vector<std::string> values = PictureValueOptions();
    for (const std::string& o : ExportValueOptions()) values.push_back(o);
    const ParseResult r = ParseBatchOptions(args, values, PictureFlagOptions());
    if (!r.options) return r.error;
    return ParsePictureOptions(r.options->extra, out);
}

TEST(BatchPictures, Options) {
    PictureOptions o;
    ASSERT_EQ(Check({"--png", "out", "--views", "isolines:R,surface:P,stereo:M,isolines:|U|",
                     "--size", "640x480", "--png-every", "--labels", "--steps", "3"},
                    o),
              "");
    EXPECT_TRUE(o.labels);
    EXPECT_EQ(o.dir, "out");
    ASSERT_EQ(o.views.size(), 4u);
    EXPECT_EQ(o.views[1].kind, Surface);
    EXPECT_EQ(o.views[1].Jg, QP);
    EXPECT_EQ(o.views[2].kind, Stereogram);
    EXPECT_EQ(o.views[3].Jg, QU);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_TRUE(o.every);

    PictureOptions d;  // defaults: isolines of R, 800 x 400, at the end only
    ASSERT_EQ(Check({"--png", "out"}, d), "");
    ASSERT_EQ(d.views.size(), 1u);
    EXPECT_EQ(d.views[0].kind, Isolines);
    EXPECT_EQ(d.views[0].Jg, QR);
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.height, 400);
    EXPECT_FALSE(d.every);
    EXPECT_EQ(d.colorMap, ColorMapId::Design);
    EXPECT_EQ(d.schlierenK, kDefaultSchlierenK);

    PictureOptions m;
    ASSERT_EQ(Check({"--png", "out", "--colormap", "cividis", "--views", "schlieren,isolines:P",
                     "--schlieren-k", "40"},
                    m),
              "");
    EXPECT_EQ(m.colorMap, ColorMapId::Cividis);
    EXPECT_EQ(m.schlierenK, 40.0);
    ASSERT_EQ(m.views.size(), 2u);
    EXPECT_TRUE(m.views[0].schlieren);
    EXPECT_FALSE(m.views[1].schlieren);
    EXPECT_EQ(PictureFileName(m.views[0], 12), "R-schlieren-Jt000012.png");
    EXPECT_FALSE(d.labels);

    struct Case {
        std::vector<std::string> args;
        const char* mention;  // the error names this
    } bad[] = {
        {{"--png", "o", "--views", "isolines:Q"}, "isolines:Q"},
        {{"--png", "o", "--views", "contour:R"}, "contour:R"},
        {{"--png", "o", "--views", "isolines"}, "--views"},
        {{"--png", "o", "--views", "isolines:R,"}, "--views"},
        {{"--png", "o", "--views", ""}, "--views"},
        {{"--png", "o", "--size", "800"}, "--size '800'"},
        {{"--png", "o", "--size", "0x400"}, "0x400"},
        {{"--png", "o", "--size", "800x"}, "800x"},
        {{"--png", "o", "--size", "-1x5"}, "-1x5"},
        {{"--png", "o", "--size", "20000x10"}, "20000x10"},
        {{"--png", "o", "--size", "8 x4"}, "8 x4"},
        {{"--png"}, "--png"},
        {{"--views", "isolines:R"}, "--png"},
        {{"--png-every"}, "--png"},
        {{"--png", "o", "--colormap", "jet"}, "'jet'"},
        {{"--colormap", "grey"}, "--png"},
        {{"--png", "o", "--schlieren-k", "0"}, "--schlieren-k '0'"},
        {{"--png", "o", "--schlieren-k", "nan"}, "--schlieren-k 'nan'"},
        {{"--labels"}, "--png"},
    };
    for (const Case& c : bad) {
        PictureOptions p;
        const std::string error = Check(c.args, p);
        EXPECT_NE(error.find(c.mention), std::string::npos)
            << "error '" << error << "' does not name '" << c.mention << "'";
    }
}

// The initial state written as three views: files named by quantity,
// presentation and Jt, of the requested size, drawn by the renderers.
TEST(BatchPictures, WritesOnePngPerView) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    PictureOptions o;
    o.dir = QDir(tmp.path()).filePath("pictures").toStdString();  // created on demand
    ASSERT_TRUE(ParseViews("isolines:R,surface:U,stereo:M", o.views));
    ASSERT_TRUE(ParseSize("600x300", o.width, o.height));
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    PictureWriter writer(o);
    ASSERT_TRUE(writer.Write(*state)) << writer.Error();

    // Same order as the views given to ParseViews; the pixel checks below rely on it, taking
    // images[0] as the isolines and images[2] as the stereo picture.
    const char* names[] = {"R-isolines-Jt000000.png", "U-surface-Jt000000.png",
                           "M-stereo-Jt000000.png"};
    ASSERT_EQ(writer.Written().size(), 3u);
    std::vector<QImage> images;
    for (const char* name : names) {
        QImage img(QDir(QString::fromStdString(o.dir)).filePath(name));
        // Stops the test before a pixel is read from an image that failed to load.
        ASSERT_FALSE(img.isNull()) << name << " not written";
        EXPECT_EQ(img.size(), QSize(600, 300)) << name;
        images.push_back(img);
    }
    const QRgb red = qRgb(255, 0, 0);  // band 0 of a uniform field
    EXPECT_EQ(images[0].pixel(10, 290), red) << "isoline map of the uniform state";
    EXPECT_EQ(images[2].pixel(300 + 5, 10), qRgb(192, 192, 192))
        << "stereo splitter bar at x = 300";
    // Red pixels left and right of x = 300: x = 299 adds to entry 0, x = 300 to entry 1. The grey
    // bar adds to neither, so both panes must have drawn the field themselves.
    int redInPanes[2] = {0, 0};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            if (images[2].pixel(x, y) == red) ++redInPanes[x < 300 ? 0 : 1];
    EXPECT_GT(redInPanes[0], 500) << "left stereo pane";
    EXPECT_GT(redInPanes[1], 500) << "right stereo pane";

    // Linux does not let even root create directories in /proc, so this fails whatever the user's
    // rights.
    o.dir = "/proc/aerostep-cannot-write";
    PictureWriter failing(o);
    EXPECT_FALSE(failing.Write(*state));
    EXPECT_NE(failing.Error().find("/proc/aerostep-cannot-write"), std::string::npos);
}

// A uniform state with a planar jump of the density between columns 100 and
// 101: the isoline map in viridis shows the map's low end where the density
// is lowest, and the schlieren lights the one line of quads at the jump,
// black between the nodes of the two columns beside it, mid grey in the
// quads on either side, white everywhere else.
TEST(BatchPictures, AColourMapAndTheSchlierenOfAPlanarJump) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    PictureOptions o;
    o.dir = tmp.path().toStdString();
    ASSERT_TRUE(ParseViews("isolines:R,schlieren", o.views));
    o.colorMap = ColorMapId::Viridis;
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    for (int x = 101; x <= state->XMax; ++x)
        for (int y = 0; y <= state->YMax; ++y) state->field.rho[state->field.Idx(x, y)] *= 2;
    PictureWriter writer(o);
    ASSERT_TRUE(writer.Write(*state)) << writer.Error();
    const QDir dir(tmp.path());
    const QImage map(dir.filePath("R-isolines-Jt000000.png"));
    const QImage schlieren(dir.filePath("R-schlieren-Jt000000.png"));
    ASSERT_FALSE(map.isNull());
    ASSERT_FALSE(schlieren.isNull());
    EXPECT_EQ(map.pixel(10, 250), ColorMapColor(ColorMapId::Viridis, 0.0)) << "viridis' low end";
    EXPECT_EQ(map.pixel(10, 250), qRgb(68, 1, 84));

    // Along a row above the step (the map rests on row 400 and reaches up to
    // row 400 - s YMax): s = 800 / (XMax - 1) pixels per spacing.
    const double s = std::min(800.0 / (state->XMax - 1), 400.0 / (state->YMax - 1));
    const int row = 200;
    for (int x = 0; x < 800 - 130; ++x) {
        const QRgb c = schlieren.pixel(x, row);
        const bool black = x >= static_cast<int>(s * 100) && x < static_cast<int>(s * 101);
        const bool grey = (x >= static_cast<int>(s * 99) && x < static_cast<int>(s * 100)) ||
                          (x >= static_cast<int>(s * 101) && x < static_cast<int>(s * 102));
        const QRgb want = black ? qRgb(0, 0, 0) : grey ? qRgb(128, 128, 128) : qRgb(255, 255, 255);
        ASSERT_EQ(c, want) << "pixel " << x << " of row " << row;
    }
}

// With --labels: a title line over every picture, and a stereo pair whose
// two surfaces lie whole inside their panes (the bare pair at this size is
// cut at the panes' edges).
TEST(BatchPictures, LabelledFiguresHaveATitleAndFitTheirPanes) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    PictureOptions o;
    o.dir = tmp.path().toStdString();
    ASSERT_TRUE(ParseViews("isolines:R,surface:P,stereo:M", o.views));
    auto state = std::make_unique<FlowState>();
    state->Reinitialise();
    std::vector<QImage> bare, labelled;
    for (bool labels : {false, true}) {
        o.labels = labels;
        PictureWriter writer(o);
        ASSERT_TRUE(writer.Write(*state)) << writer.Error();
        for (const std::string& path : writer.Written())
            (labels ? labelled : bare).emplace_back(QString::fromStdString(path));
    }
    ASSERT_EQ(labelled.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(labelled[k].size(), QSize(800, 400));
        int dark = 0;  // the title's letters in the top rows
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 800; ++x) dark += qGray(labelled[k].pixel(x, y)) < 128;
        EXPECT_GT(dark, 150) << "no title on picture " << k;
        EXPECT_NE(labelled[k], bare[k]);
    }
    // Each pane's picture keeps off the pane's left and right edges.
    const QImage& pair = labelled[2];
    const auto drawnIn = [&](int x) {
        for (int y = 20; y < 400; ++y)
            if (pair.pixel(x, y) == qRgb(255, 0, 0)) return true;
        return false;
    };
    int bar = -1;
    for (int x = 0; x < 800 && bar < 0; ++x)
        if (pair.pixel(x, 200) == qRgb(192, 192, 192)) bar = x;
    ASSERT_GT(bar, 100);
    EXPECT_FALSE(drawnIn(0)) << "the left pane's surface is cut at its left edge";
    EXPECT_FALSE(drawnIn(bar - 1)) << "the left pane's surface reaches the splitter";
    EXPECT_FALSE(drawnIn(bar + kStereoBar)) << "the right pane's surface is cut at the splitter";
    EXPECT_TRUE(drawnIn(bar / 2));
}

}  // namespace
}  // namespace aerostep::batch
