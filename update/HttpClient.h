#pragma once
// A small blocking HTTP(S) client for the update protocol, and the few text
// helpers it needs: splitting an address, a JSON POST that returns the whole
// reply, a GET that streams into a file with progress and cancelling, a reader
// for one string member of a JSON reply, JSON escaping and dotted versions.
//
// Every call runs to completion on the calling thread and keeps no state
// between calls (each opens and closes its own transfer). Time-outs are per
// phase: the connection must be made within the time-out, and afterwards the
// transfer fails when no byte moves for that long; there is no limit on the
// whole transfer, so a large download on a slow line still finishes.
//
// Safety: certificates and host names are always verified against the
// system's store; only http and https are spoken; redirects are followed only
// to https; plain http is accepted only for loopback servers (127.0.0.0/8,
// ::1, localhost), which also bypass any proxy.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zlvr::net {

struct ParsedUrl {
    bool secure = false;   // "https://"
    std::string host;      // as written ("[::1]" keeps its brackets)
    int port = 0;          // 443 / 80 unless the address names one
    std::string path;      // from the first '/' after the host, query included; "/" when none
};

struct HttpResponse {
    int status = 0;        // 0 when no complete reply arrived
    std::string body;      // raw bytes
    std::string error;     // Spanish sentence when the exchange failed; empty when a reply arrived
};

// Called once per received chunk with (bytes so far, announced total or 0).
// Returning false cancels the download.
using ProgressFn = std::function<bool(uint64_t, uint64_t)>;

// Global set-up of the transfer library; call once on the main thread before
// any worker uses this client. Later calls do nothing.
void initHttp();

// Splits "http[s]://host[:port][/path]". False for any other scheme, an empty
// host, a port that is not a number or lies outside 1..65535. Never throws.
bool parseUrl(const std::string& address, ParsedUrl& result);

// True for 127.0.0.0/8, ::1 and "localhost" (any case).
bool isLoopbackHost(const std::string& host);

// POSTs `body` as "application/json; charset=utf-8". A failed exchange gives
// status 0 and an error text; a completed one its status and body (what the
// status means is the caller's business). `cancel`, when given and set, ends
// the exchange within about a second. Replies over 1 MiB are refused.
HttpResponse postJson(const std::string& address, const std::string& body, uint32_t timeoutMs,
                      const std::atomic<bool>* cancel = nullptr);

// GETs `address` into `file`. The file is opened (truncating) only once a
// 2xx reply starts delivering bytes, and deleted again on every failure after
// that (cancel, write error, short transfer). `cancel` is checked while the
// line is quiet too, so a stalled download ends promptly.
bool downloadToFile(const std::string& address, const std::filesystem::path& file, const ProgressFn& progress,
                    std::string& error, uint32_t timeoutMs, const std::atomic<bool>* cancel = nullptr);

// The first string member named `key` anywhere in `json`, minimally unescaped
// (a backslash takes the next character as it is). Empty for a missing key or
// a value that is not a string.
std::string jsonStringField(const std::string& json, const std::string& key);

// Puts a backslash before every '"' and '\'; all other bytes pass unchanged.
std::string jsonEscape(const std::string& text);

// Every maximal run of ASCII digits, in order; a run stops growing once its
// value reaches 1000000 (so none exceeds 9999999).
std::vector<int> parseVersionNumbers(const std::string& text);

// -1, 0 or 1; missing numbers count as 0 ("0.2" equals "0.2.0").
int compareVersions(const std::string& a, const std::string& b);

} // namespace zlvr::net
