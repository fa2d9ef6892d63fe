// Ownership of GLib objects (GMime's messages, parts, streams) in C++: one
// reference, dropped when the holder goes.
#pragma once

#include <memory>

#include <glib-object.h>

namespace bagmail {

struct GObjectUnref {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};

template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference that a GMime constructor handed out.
template <class T> GPtr<T> adopt(T* object) { return GPtr<T>(object); }

} // namespace bagmail
