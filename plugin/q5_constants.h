/* The numbers both sides of the plug-in boundary agree on: the commands of
 * the exported entry, the interface version, the driver's name and its own
 * parameters, and the status values of the driver's operations. Plain C, so
 * that a plug-in or a host written in C includes it too. */
#pragma once

/* Commands of the exported entry,
 * intptr_t Q5DLLFunc(uint32_t command, wchar_t* buffer, void* param). */
enum {
    /* buffer: the host's services (q5_API*), param: the module handle the
     * host knows the plug-in by; answers Q5_ENTRY_REGISTERED. */
    Q5_ENTRY_REGISTER = 0x1001,
    /* Answers the interface version the plug-in was built for. */
    Q5_ENTRY_INTERFACE_VERSION = 0x1010,
    /* buffer: room for the plug-in's version text ("8.1.6"); answers 1. */
    Q5_ENTRY_VERSION_TEXT = 0x1020,
    /* buffer: room for the description text, after registration; answers 1. */
    Q5_ENTRY_DESCRIPTION_TEXT = 0x1021,
    /* buffer: the driver's name (char*, compared ignoring case); answers the
     * new driver (q5_DRIVER*), 0 for an unknown name. */
    Q5_ENTRY_CREATE_DRIVER = 0x10002,
};

/* What a plug-in answers to Q5_ENTRY_REGISTER once registered. */
enum { Q5_ENTRY_REGISTERED = 5 };

/* The interface version: records and operations are laid out for it. A host
 * loads no plug-in that answers another. */
enum { Q5_INTERFACE_VERSION = 145 };

/* The OpenGL driver's name, for Q5_ENTRY_CREATE_DRIVER and GetInterfaceName. */
#define Q5_DRIVER_NAME "viewport_OPENGL"

/* The OpenGL driver's own codes of SetParam and GetParam. */
enum {
    /* The static-mesh cache: solid meshes kept as GL buffers; one of the
     * Q5_MESH_CACHE values. */
    Q5_PARAM_MESH_CACHE = 1100,
    /* Under Q5_MESH_CACHE_STATIC: the object at this address (value type 3,
     * the whole register; every object: 0, of type 2 or 3) changed since
     * its last paint. An unsigned (type 2) is 32 bits: no address. */
    Q5_PARAM_MESH_CHANGED = 1101,
    /* Megabytes the cache's buffers may hold together. */
    Q5_PARAM_MESH_CACHE_CAP = 1102,
    /* Samples per pixel the window's visual is to have, set before Attach
     * (the visual is chosen when the context is made): 2 or more asks for a
     * multisample visual with at least that many, and the visual of a host
     * that does not ask is taken when there is none; 0 or 1 asks for none.
     * GetParam answers the samples of the visual in use (0: single-sampled
     * or no context yet). */
    Q5_PARAM_MULTISAMPLE_VISUAL = 1103,
    /* On a multisample visual: drawing with its samples on (1, as made) or
     * off (0). */
    Q5_PARAM_MULTISAMPLE = 1104,
    /* Under Q5_MESH_CACHE_STATIC, as Q5_PARAM_MESH_CHANGED (the object's
     * address as type 3; every object: 0, of type 2 or 3): only the object's
     * vertex positions and what follows from them changed since its last
     * paint (vertex and face normals, tangents), not its faces, corner
     * order, index lists, coordinates or colours. Its ranges' positions,
     * normals and tangents are rewritten in place in their buffers. */
    Q5_PARAM_MESH_MOVED = 1105,
};

/* Values of Q5_PARAM_MESH_CACHE. */
enum {
    Q5_MESH_CACHE_OFF = 0,
    Q5_MESH_CACHE_VALIDATED = 1, /* hashed on every paint */
    Q5_MESH_CACHE_STATIC = 2,    /* checked when the host says */
};

/* Status values of the driver's operations. */
enum {
    Q5_DONE = 1,
    Q5_NOT_DONE = 0,
    Q5_STOPPED = -1,
    Q5_NOT_OFFERED = -4,
    Q5_NO_CONTEXT = -8,
};
