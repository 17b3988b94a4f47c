#pragma once

// Pictures of aerostep-batch --compare --png DIR: per view one picture with a
// pane per scheme on one colour scale (the range over all schemes), and per
// pair of schemes and quantity the difference map; every pane titled with its
// scheme, Jt and Time (display/comparison_panes.h). Built only with the Qt parts.
#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/color_scale.h"
#include "display/comparison_panes.h"
#include "display/difference_map.h"
#include "display/surface.h"
#include "solver/comparison.h"
#include "tools/batch/batch_pictures.h"

namespace aerostep::batch {

// "compare-<symbol>-<presentation>.png" (a profile view: one plot with a
// line per scheme, presentation profile-y<Y> or profile-x<X>) and "diff-<symbol>-<A>-<B>.png" (A, B
// the schemes' command-line names); at a common instant n > 0 of
// --png-every, "-N<n, six digits>" before ".png".
std::string ComparePictureName(const PictureView& view, std::uint64_t instant);
std::string DifferencePictureName(int Jg, int methodA, int methodB, std::uint64_t instant);

class ComparePictureWriter {
  public:
    explicit ComparePictureWriter(const PictureOptions& options);

    // Draws and writes the pictures of the comparison's states; call it while
    // they hold still. Returns false, with Error() set, when a file cannot be
    // written.
    bool Write(const Comparison& c, std::uint64_t instant);
    const std::string& Error() const { return m_error; }
    const std::vector<std::string>& Written() const { return m_written; }

  private:
    QImage SideBySide(const PictureView& view);
    QImage Difference(int a, int b, int Jg);
    bool Save(const QImage& image, const std::string& name);

    PictureOptions m_options;
    ColorScale m_scale;
    ComparisonSnapshot m_snapshot;
    std::unique_ptr<NodePlane> m_nodes = std::make_unique<NodePlane>();
    std::unique_ptr<DifferenceField> m_difference = std::make_unique<DifferenceField>();
    std::string m_error;
    std::vector<std::string> m_written;
};

}  // namespace aerostep::batch
