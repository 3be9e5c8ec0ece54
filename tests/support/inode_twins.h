#pragma once
// Two existing paths on different file systems that share an inode number (the roots of two
// mounts often both have inode 1 or 2): a same-file check that forgets the device calls them one
// file. Empty strings when this machine has no such pair.
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace velmora::test {

inline std::pair<std::string, std::string> InodeTwins()
{
    std::ifstream mounts("/proc/self/mounts");
    std::map<unsigned long long, std::pair<unsigned long long, std::string>> seen;  // inode -> device, path
    std::string device, point, rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        struct stat info = {};
        if (stat(point.c_str(), &info) != 0)
            continue;
        const auto found = seen.find(info.st_ino);
        if (found != seen.end() && found->second.first != info.st_dev)
            return {found->second.second, point};
        seen.emplace(info.st_ino, std::make_pair(static_cast<unsigned long long>(info.st_dev), point));
    }
    return {};
}

}  // namespace velmora::test
