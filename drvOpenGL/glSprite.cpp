// Sprites: a quadrilateral textured with the picture of its material's
// diffuse map, drawn over the scene without depth testing and, when the
// picture asks for it, blended by the picture's alpha.
//
// Afterwards: the depth test, the blend state and the active texture unit as
// before, unit 0 with no 2-D texture bound or enabled and its texture matrix
// the identity, GL_TEXTURE selected, and the next SelectMaterial applies its material
// again. Texture filters are left alone: the sprite's texture samples as its
// upload set it.
#include "drvOpenGL/Q5GL.h"
#include "drvOpenGL/glTxt.h"

int32_t Q5GL::PaintSprite(TSPRITE* sprite) {
    MATERIAL3D* material = sprite != nullptr ? sprite->material : nullptr;
    if (material == nullptr)
        return 0;
    const PrimitiveUnit unit(*this, PrimitiveUnit::kTexturedByCaller);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();

    const TPicture* picture = material->maps[kMapDiffuse].picture;
    const TEXTURE_DATA* texture = picture != nullptr ? picture->textureData : nullptr;
    const uint32_t pictureFlags = picture != nullptr ? picture->flags : 0;
    const bool blended = (pictureFlags & TPicture::kAlphaIsTransparency) != 0;

    const GLboolean last_depth_test = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    BLENDCONTEXT lastBlend{};
    if (blended) {
        PushBlendContext(lastBlend);
        glEnable(GL_BLEND);
        const bool premultiplied = (pictureFlags & TPicture::kPremultiplied) != 0;
        glBlendFunc(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnable(GL_TEXTURE_2D);
    // A picture without a texture binds none, rather than whatever was left
    // bound (the background picture, say).
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->texture[kSlotColour].name : 0);
    // The background leaves GL_DECAL, which shows the white quad colour where
    // the picture is transparent.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // Picture rows are stored bottom row first, hence 1 - v.
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int k = 0; k < 4; ++k) {
        const POINT3D corner = sprite->corners[k];
        glTexCoord2f(sprite->texCoords[k][0], 1.0f - sprite->texCoords[k][1]);
        glVertex3f(corner.x, corner.y, corner.z);
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);

    if (blended)
        PopBlendContext(lastBlend);
    if (last_depth_test)
        glEnable(GL_DEPTH_TEST);
    mStateFlags &= ~kTexture2DEnabled;
    mLastMaterial = nullptr;
    return 1;
}
