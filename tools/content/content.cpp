#include "content.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "foliage.h"
#include "picture_files.h"
#include "props.h"
#include "scenes.h"

const Picture* FindPicture(const Content& content, const std::string& entry) {
  for (const Picture& picture : content.pictures)
    if (picture.entry == entry) return &picture;
  return nullptr;
}

namespace {

// The saver wraps texture coordinates and filters, so a quad's first row of pixels blends
// the picture's top rows with its bottom rows (and likewise across): reeds or a boulder whose
// foot is opaque would draw a faint dashed line along their top edge. A clear border stops
// it; two texels wide, because a quad's edge pixels may sample up to a texel beyond it.
void ClearBorder(Image& image) {
  const int border = 2 * image.scale;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (x < border || y < border || x >= image.width - border || y >= image.height - border) image.At(x, y)[3] = 0;
}

}  // namespace

std::string StoredName(const std::string& file, PictureFormat format) {
  if (format != PictureFormat::AlphaPair) return file;
  return "_a_" + file.substr(0, file.find('.')) + ".jpg";
}

std::string LargeName(const std::string& name) {
  size_t dot = name.rfind('.');
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

EncodedFile EncodePicture(const std::string& entry, const std::string& name, PictureFormat format, const Image& image) {
  // Skies are smooth gradients stretched over the screen: at the usual quality their dark
  // parts break into 8 x 8 blocks, so they are kept finer.
  int quality = entry.rfind("sky", 0) == 0 ? 97 : 92;
  EncodedFile file{name, {}};
  if (format == PictureFormat::Jpeg) file.bytes = EncodeJpeg(image, quality);
  if (format == PictureFormat::Tga) file.bytes = EncodeTga(image);
  if (format == PictureFormat::AlphaPair) file.bytes = EncodeAlphaJpeg(name, image, quality);
  return file;
}

void AddPicture(Content& content, const std::string& entry, const std::string& file, PictureFormat format,
                const Painter& paint) {
  Image image = paint(1), large = paint(2);
  if (format != PictureFormat::Jpeg) {
    ClearBorder(image);
    ClearBorder(large);
  }
  content.files.push_back(EncodePicture(entry, LargeName(StoredName(file, format)), format, large));
  content.pictures.push_back({entry, file, format, std::move(image)});
}

void Place(Scene& scene, const std::string& entry, float left, float top, float right, float bottom) {
  PlacementRecord p;
  p.entry = entry;
  // Bottom-left corner first: the engine scales and scrolls layers by the signed differences,
  // so this order makes flow run down and drift run the same way in every scene.
  p.x0 = FrameX(left);
  p.y0 = FrameY(bottom);
  p.x1 = FrameX(right);
  p.y1 = FrameY(top);
  scene.placements.push_back(p);
}

Content BuildContent() {
  std::vector<Job> jobs = {{2, AddFoliagePictures}, {2, AddPropPictures}};
  AddSceneJobs(jobs);
  // Two threads take the jobs, longest first; the records are merged in list order, so the
  // output does not depend on which thread finished first.
  std::vector<size_t> order(jobs.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs[a].cost > jobs[b].cost; });
  std::vector<Content> parts(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k = next++; k < order.size(); k = next++) jobs[order[k]].run(parts[order[k]]);
  };
  std::thread helper(work);
  work();
  helper.join();
  Content content;
  for (Content& part : parts) {
    for (Picture& picture : part.pictures) content.pictures.push_back(std::move(picture));
    for (Scene& scene : part.scenes) content.scenes.push_back(std::move(scene));
    for (EncodedFile& file : part.files) content.files.push_back(std::move(file));
  }
  return content;
}
