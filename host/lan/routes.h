// What the LAN listener answers to a parsed head: the file route (GET), the
// checks of POST "/api" before its body is read, and 405 for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "assets/asset_table.h"
#include "lan/http_answer.h"
#include "lan/http_head.h"

namespace qantel::lan {

enum class Route { kFile, kApi, kNotAllowed };
Route RouteOf(const RequestHead& head);

// "/qantel-ca.crt" downloads the CA certificate; any other path is a file of
// the web application through the main window's asset look-up. A path with
// ".." anywhere answers 404.
Answer FileRoute(std::string_view path, std::span<const std::uint8_t> ca_der,
                 std::span<const assets::AssetEntry> assets);

// Origin (403), Content-Type (415), Transfer-Encoding and Content-Length
// (413; 400 for lengths that disagree), in that order: a refusal, or the
// body's length.
std::variant<Answer, std::size_t> CheckApiHead(const RequestHead& head);

// "x-device" or "x-session": "" when missing, not UTF-8 or over 128 bytes.
std::string TokenHeader(const RequestHead& head, std::string_view name);

}  // namespace qantel::lan
