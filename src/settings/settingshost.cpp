/*
 * Gives the default answers of the host interface that need Qt: the number of screens, and a drawn
 * 200 x 150 picture for the thumbnail preview.
 */
#include "settings/settingshost.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

int TSettingsHost::MonitorCount() const { return static_cast<int>(QGuiApplication::screens().size()); }

QImage TSettingsHost::SamplePicture() const
{
    // A neutral picture in 4:3 when the program has none to offer.
    QImage image(200, 150, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 200, 150);
    gradient.setColorAt(0, QColor(70, 130, 200));
    gradient.setColorAt(1, QColor(250, 220, 120));
    painter.fillRect(image.rect(), gradient);
    // Alpha 180 of 255 lets the gradient show through the disc.
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(70, 70), 35, 35);
    return image;
}
