#pragma once
// Fonts of the host system for text fields that ask for a device font instead of embedded
// outlines. The host decides whether there are any: a process without a font system (no GUI
// application) installs no provider, and such text is then laid out without a font and not drawn.

#include <QFont>

#include <memory>
#include <optional>

namespace swf {

struct DeviceFontRequest {
    int pixelSize = 1; // in twips: the painter's transform scales it down to the device
    bool bold = false;
    bool italic = false;
};

class DeviceFontProvider {
public:
    virtual ~DeviceFontProvider() = default;
    // The font that lays out and draws the text, or nothing when the host has none for it.
    // Called from whichever thread renders, so it must be safe to call concurrently.
    virtual std::optional<QFont> deviceFont(const DeviceFontRequest& request) const = 0;
};

// The system's sans-serif face through Qt's font database. Only a host running a
// QGuiApplication may install it.
class SystemDeviceFonts final : public DeviceFontProvider {
public:
    std::optional<QFont> deviceFont(const DeviceFontRequest& request) const override;
};

// The provider device-font layout asks; none until the host installs one. Installing is meant for
// start-up, but reading and replacing are safe from any thread.
void setDeviceFontProvider(std::shared_ptr<const DeviceFontProvider> provider);
std::shared_ptr<const DeviceFontProvider> deviceFontProvider();

} // namespace swf
