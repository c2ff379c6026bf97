/*
 * Keeps the process-wide device font provider behind a mutex and builds the sans-serif font that
 * the Qt-backed provider returns.
 */
#include "swf/render/devicefonts.h"

#include <mutex>

namespace swf {
namespace {

std::mutex providerMutex;
std::shared_ptr<const DeviceFontProvider> installedProvider;

} // namespace

std::optional<QFont> SystemDeviceFonts::deviceFont(const DeviceFontRequest& request) const
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Qt rejects pixel sizes below 1, so a request for 0 becomes 1.
    font.setPixelSize(std::max(1, request.pixelSize));
    font.setBold(request.bold);
    font.setItalic(request.italic);
    return font;
}

void setDeviceFontProvider(std::shared_ptr<const DeviceFontProvider> provider)
{
    std::lock_guard lock(providerMutex);
    installedProvider = std::move(provider);
}

std::shared_ptr<const DeviceFontProvider> deviceFontProvider()
{
    // Copying under the lock shares ownership, so a replaced provider lives until its callers
    // finish.
    std::lock_guard lock(providerMutex);
    return installedProvider;
}

} // namespace swf
