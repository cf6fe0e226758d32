// Every file reader class, for the places that name them all (the reader
// registry and its tests).
#pragma once

#include "metadata/readers/AiffMeta.h"
#include "metadata/readers/AsfMeta.h"
#include "metadata/readers/BmpIcoMeta.h"
#include "metadata/readers/ExeMeta.h"
#include "metadata/readers/FlacMeta.h"
#include "metadata/readers/GifMeta.h"
#include "metadata/readers/Jpeg2000Meta.h"
#include "metadata/readers/JpegMeta.h"
#include "metadata/readers/MatroskaMeta.h"
#include "metadata/readers/Mp3Meta.h"
#include "metadata/readers/MpegMeta.h"
#include "metadata/readers/OfficeMeta.h"
#include "metadata/readers/OggMeta.h"
#include "metadata/readers/OtfMeta.h"
#include "metadata/readers/PngMeta.h"
#include "metadata/readers/PsdMeta.h"
#include "metadata/readers/QtffMeta.h"
#include "metadata/readers/RiffMeta.h"
#include "metadata/readers/SvgMeta.h"
#include "metadata/readers/XcfMeta.h"
