// All host records.
#pragma once

#include "plugin/records/light.h"
#include "plugin/records/material.h"
#include "plugin/records/mesh.h"
#include "plugin/records/picture.h"
#include "plugin/records/render.h"
#include "plugin/records/scene.h"
#include "plugin/records/sprite.h"
#include "plugin/records/view.h"
