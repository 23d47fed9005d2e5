#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <utility>

// A JSON object of properties handed to the analytics manager.
struct QXVJsonWrap
{
    QXVJsonWrap() = default;
    QXVJsonWrap(std::initializer_list<std::pair<std::string, nlohmann::json>> pairs)
    {
        for (const auto& [key, value] : pairs)
            json[key] = value;
    }

    nlohmann::json json = nlohmann::json::object();
};
