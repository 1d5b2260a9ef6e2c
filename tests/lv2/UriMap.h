/*
 * Gives tests an LV2 URID map: each new URI string is appended and numbered by its position plus
 * one, so repeats get their first number, and the map feature passes this object as the handle to
 * a lambda that forwards to it.
 */
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace zt::test
{
/** A test host's URI map: one number per URI, from 1 on. */
class UriMap
{
public:
    LV2_URID operator() (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri)
                           { return (*static_cast<UriMap*> (h)) (uri); } };
    LV2_Feature mapFeature { LV2_URID__map, &feature };

private:
    std::vector<std::string> uris;
};
} // namespace zt::test
