#pragma once

// Lays out and paints the DAMDFE on A4 pages: the same code serves the PDF
// file, the printer and the preview. Every page repeats the header (issuer,
// bar code, key, protocol, QR code, page number); the manifest's data and
// the list of its documents flow over as many pages as they need.

#include <QPageLayout>

#include <memory>

class QPagedPaintDevice;

namespace platform::damdfe {

struct Manifest;

class Renderer
{
public:
    enum class Orientation { Portrait, Landscape };

    // Encodes the bar and QR codes; raises OutputError when they cannot be.
    explicit Renderer(const Manifest &manifest, Orientation orientation = Orientation::Portrait);
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // Paints every page `copies` times over; the device must stand on a
    // fresh page laid out as pageLayout(). Raises OutputError when the
    // device cannot be painted on.
    void render(QPagedPaintDevice &device, int copies = 1) const;

    // A4 in the orientation asked for; the DAMDFE keeps its own margins.
    QPageLayout pageLayout() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::damdfe
