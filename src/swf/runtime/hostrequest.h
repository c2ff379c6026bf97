#pragma once
// What a movie may ask of the host: the player and the scripted stage both hand these out.

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace swf {

// Something a movie asks of the world outside the player. The engine never opens a URL, runs a
// program or reaches the network itself: it hands the request to the host, which by default
// only shows it.
struct HostRequest {
    enum class Kind {
        OpenUrl,          // getURL: `url`, `target` (window name), `method` ("GET"/"POST"/"")
        FsCommand,        // fscommand(command, args): `url` holds the command, `target` the args
        LoadOutsideFolder // a load of the local file `url` outside the movie's folder
    };
    Kind kind = Kind::OpenUrl;
    QString url;
    QString target;
    QString method;
    // The variables a POST sends (name, value), in the order the player sends them; a GET carries
    // them in `url` already.
    std::vector<std::pair<QString, QString>> variables;
};
// Returns whether the host consents; only LoadOutsideFolder looks at the answer.
using HostRequestHandler = std::function<bool(const HostRequest&)>;

} // namespace swf
