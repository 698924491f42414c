#pragma once
// libcurl, opened with the first request instead of with the program: it
// brings some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, IDN ...)
// that would otherwise be mapped and relocated before the first window shows.
// Only the functions the HTTP client uses.

#include <curl/curl.h>

struct CurlLibrary
{
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_mime_init) mimeInit = nullptr;
    decltype(&::curl_mime_addpart) mimeAddpart = nullptr;
    decltype(&::curl_mime_name) mimeName = nullptr;
    decltype(&::curl_mime_data) mimeData = nullptr;
    decltype(&::curl_mime_filename) mimeFilename = nullptr;
    decltype(&::curl_mime_type) mimeType = nullptr;
    decltype(&::curl_mime_data_cb) mimeDataCb = nullptr;
    decltype(&::curl_mime_free) mimeFree = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_share_init) shareInit = nullptr;
    decltype(&::curl_share_setopt) shareSetopt = nullptr;
    decltype(&::curl_share_cleanup) shareCleanup = nullptr;
};

// The library with its global state made, loaded on the first call; nullptr
// when it cannot be loaded or lacks a function (logged once, and every later
// call answers nullptr at once). Any thread.
const CurlLibrary* curlLibrary();
