// The page's files, built into zev from app/web, so that the server hands out these and
// nothing else: no request can name a file on the disk.
#pragma once

#include <string>
#include <vector>

struct web_file {
    std::string path;  // as requested: "/", "/app.js"
    std::string type;  // its Content-Type
    std::string content;
};

const std::vector<web_file>& web_files();
