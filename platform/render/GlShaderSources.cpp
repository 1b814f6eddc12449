#include "platform/render/GlShaderSources.h"

namespace rc {

const char* const GlShaderSources::kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec4 uUvRect;  // atlas offset (xy) and scale (zw); textures are stored top row first
uniform vec3 uCentre;  // the mesh's middle (object space), for telling a shell's inner skin
#ifdef CUT
uniform vec4 uLiquid;  // as the liquid's fragment shader
#endif
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vLocalPos;
out vec2 vUv;
flat out vec4 vColor;  // the instance's: no need to interpolate it
flat out float vInner;
#if defined(SHELL) || defined(CUT)
uniform vec3 uCameraPos;
uniform vec3 uHalfSize;  // the mesh's half extent (object space), with uCentre its bounds
out vec3 vEdge;  // 0 on vertices where the faces drawn end (about the axis, on the floor, on the top), else 1
// The builtin cup and cylinder have 24 sides: the faces either side of a vertex turn this far (pi / 24) from
// its normal about the axis.
const vec2 kHalfSide = vec2(0.9914449, 0.1305262);
// Whether one of two faces (object space normals a and b) turns to the camera and the other not.
bool Turns(vec3 a, vec3 b, mat3 m3, vec3 scale, vec3 toEye) {
    return (dot(m3 * (a * scale), toEye) > 0.0) != (dot(m3 * (b * scale), toEye) > 0.0);
}
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec3 pos = aPos;
#ifdef CUT
    // A liquid in the builtin cylinder whose surface runs between its floor and its top cap all across: each
    // vertex above the surface is moved down onto it. The surface plane meets a vertical side in a straight
    // line, so the walls end where the cut would be, and the top cap becomes the surface.
    pos.y = min(pos.y, uLiquid.z + uLiquid.x * pos.x + uLiquid.y * pos.z);
#endif
    vec4 world = model * vec4(pos, 1.0);
    vWorldPos = world.xyz;
    // Inverse transpose of a rotation-and-scale matrix: the matrix itself with each axis divided by its
    // squared length (no matrix inverse per vertex).
    mat3 m3 = mat3(model);
    vNormal = m3 * (aNormal / vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2])));
    vLocalPos = pos;
    vUv = uUvRect.xy + vec2(aUv.x, 1.0 - aUv.y) * uUvRect.zw;
    vColor = aColor;
    vInner = dot(aNormal, aPos - uCentre) < 0.0 ? 1.0 : 0.0;
#if defined(SHELL) || defined(CUT)
    {
        // The faces drawn end where one of two faces meeting at a vertex turns from the camera and the other
        // does not: about the axis (the side silhouettes), and at the rings on the bounds' floor and top (a
        // round mesh's bottom edge, the glass's rim crown, the liquid's surface edge). Their coverage fades to
        // those vertices (vEdge 0); each kind apart, so a face with corners on two fades to each edge.
        vec3 scale = 1.0 / vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
        vec3 toEye = uCameraPos - world.xyz;
        float r = length(aPos.xz);
        vec3 radial = vec3(aPos.x, 0.0, aPos.z) / max(r, 1e-6);
        vec3 across = vec3(-radial.z, 0.0, radial.x);
        vec3 up = vec3(0.0, 1.0, 0.0);
        float outward = dot(aNormal, radial);
        vec3 a = aNormal.y * up + outward * (kHalfSide.x * radial + kHalfSide.y * across);
        vec3 b = aNormal.y * up + outward * (kHalfSide.x * radial - kHalfSide.y * across);
#ifdef CUT
        vec3 c = radial, d = vec3(-uLiquid.x, 1.0, -uLiquid.y);
#else
        // The glass's half-round rim meets its crown between faces at 45 degrees out and in.
        vec3 c = radial + up, d = up - radial;
#endif
        float eps = 1e-3 * uHalfSize.y;
        bool ring = r > 1e-3 * uHalfSize.x;
        bool onFloor = ring && aPos.y < uCentre.y - uHalfSize.y + eps;
        bool top = ring && aPos.y > uCentre.y + uHalfSize.y - eps;
        vEdge = vec3(Turns(a, b, m3, scale, toEye) ? 0.0 : 1.0,
                     onFloor && Turns(radial, -up, m3, scale, toEye) ? 0.0 : 1.0,
                     top && Turns(c, d, m3, scale, toEye) ? 0.0 : 1.0);
    }
#endif
    gl_Position = uViewProj * world;
}
)";

// Soft casual lighting: wrapped key light, sky/ground ambient, a small highlight and a white rim.
const char* const GlShaderSources::kLighting = R"(
uniform vec3 uCameraPos;
uniform vec3 uToLight;  // unit vector toward the key light
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uRimColor;
uniform vec3 uRimParams;  // strength, power, specular
vec3 Shade(vec3 albedo, vec3 n, vec3 v) {
    vec3 l = uToLight;
    float wrap = clamp(dot(n, l) * 0.5 + 0.5, 0.0, 1.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 color = albedo * (ambient + uLightColor * (wrap * sqrt(wrap)));
    vec3 h = normalize(l + v);
    // Highlight exponent 48 by squaring (cheaper than pow on software and mobile rasterisers).
    float s = max(dot(n, h), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    float spec = s16 * s16 * s16 * uRimParams.z;
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), uRimParams.y) * uRimParams.x;
    return color + uLightColor * spec + uRimColor * rim * (0.35 + 0.65 * wrap);
}
)";

// Coverage of the glass and the liquid at their outlines, worked out per pixel because both are drawn with
// one sample per pixel. Pixels whose centre is outside the faces are not drawn, so the fade runs over the
// last pixel inside the vertices the vertex shader marks as an outline (vEdge 0).
const char* const GlShaderSources::kOutline = R"(
#if defined(SHELL) || defined(CUT)
in vec3 vEdge;
float OutlineCoverage() {
    vec3 inside = clamp(vEdge / max(fwidth(vEdge), vec3(1e-6)), 0.0, 1.0);
    return inside.x * inside.y * inside.z;
}
#endif
)";

// Surface marks drawn by the material's own floats (uPattern; 0 turns a mark off):
// x: diagonal stripes in world space, period x (hazards); y: chevrons along the texture's v, period y,
// pointing toward growing v (a tube's direction), z: how far they lighten the colour.
const char* const GlShaderSources::kPattern = R"(
uniform vec4 uPattern;
// Share of a pixel inside the band [0, width) of a repeating coordinate, anti-aliased over one pixel.
float Band(float s, float width) {
    float f = fract(s);
    float aa = max(fwidth(s), 1e-4);
    return clamp(min(f, width - f) / aa + 0.5, 0.0, 1.0);
}
float Stripes(vec3 worldPos) {
    return Band((worldPos.x + worldPos.y) / uPattern.x, 0.5);
}
// On a tube seen from outside, |n x v| grows from 0 on its middle line to 1 at its silhouette; moving the
// band back by it bends each ring into a V whose tip points along the tube.
float Chevrons(float along, vec3 n, vec3 v) {
    float nv = dot(n, v);
    float across = sqrt(max(1.0 - nv * nv, 0.0));
    return Band((along + across * uPattern.y * 0.3) / uPattern.y, 0.22);
}
)";

const char* const GlShaderSources::kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vLocalPos;
in vec2 vUv;
flat in vec4 vColor;
flat in float vInner;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
// TEXTURE: the colour is multiplied by uTex; CHEVRONS: marks along the texture's v; SHELL: a thin shell
// drawn by its camera-facing faces only.
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec4 albedo = vColor;
#ifdef TEXTURE
    albedo *= texture(uTex, vUv);
#endif
#ifdef CHEVRONS
    // The vertex shader flips v for top-row-first textures: along the tube is -vUv.y.
    albedo.rgb = mix(albedo.rgb, vec3(1.0), uPattern.z * Chevrons(-vUv.y, n, v));
#endif
    float alpha = albedo.a;
#ifdef SHELL
    {
        // Each face stands for itself and the skin hidden behind it, shaded alike. Drawn with both faces, a
        // pixel stacks (bottom to top) the far outer skin, the near outer, the near inner and the far inner;
        // here the near outer face comes first and the far inner one later, so they take the alphas that give
        // each wall the same share of the colour: far a + a(1-a)^3, near a(1-a)(2-a) under it.
        float t = 1.0 - alpha;
        alpha = vInner > 0.5 ? alpha + alpha * t * t * t : alpha * (2.0 - alpha) / (1.0 - alpha * t * t);
        alpha *= OutlineCoverage();
    }
#endif
    fragColor = vec4(Shade(albedo.rgb, n, v), alpha);
}
)";

const char* const GlShaderSources::kUnlitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vLocalPos;
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
// TEXTURE: the colour is multiplied by uTex; STRIPES: the hazard look.
void main() {
    vec4 c = vColor;
#ifdef TEXTURE
    c *= texture(uTex, vUv);
#endif
#ifdef STRIPES
    {
        // Hazard: dark, denser stripes over the colour and a bright rim a few pixels wide at the box's edge.
        float stripe = Stripes(vWorldPos);
        c = mix(c, vec4(c.rgb * 0.22, min(c.a * 2.2, 0.9)), stripe);
        vec2 edge = (0.5 - abs(vLocalPos.xy)) / max(fwidth(vLocalPos.xy), vec2(1e-5));
        float rim = 1.0 - clamp(min(edge.x, edge.y) - 2.5, 0.0, 1.0);
        c = mix(c, vec4(mix(c.rgb, vec3(1.0, 0.35, 0.35), 0.6), 0.95), rim);
    }
#endif
    fragColor = c;
}
)";

// Liquid: everything above a fill plane tilted by the wobble amounts (object space) is cut away; the back
// faces seen through the cut are painted as the flat liquid surface, with a light foam band at the edge.
// Drawn in two passes: the back faces (SURFACE) and then the front faces, the walls. CUT: the builtin
// cylinder cut by the vertex shader, drawn by its front faces: the walls and floor, each wall pixel blended
// here over the surface the first pass would have put behind it, and (CUT and SURFACE) the top cap lying on
// the surface, by itself, so its pixels skip the lighting.
const char* const GlShaderSources::kLiquidFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vLocalPos;
in vec2 vUv;
flat in vec4 vColor;
uniform vec4 uLiquid;  // wobble x, wobble z, fill level (object y), foam width
layout(location = 0) out vec4 fragColor;
void main() {
    float surface = uLiquid.z + uLiquid.x * vLocalPos.x + uLiquid.y * vLocalPos.z;
    float below = surface - vLocalPos.y;
#ifdef CUT
    vec4 top = vec4(mix(vColor.rgb, vec3(1.0), 0.28), vColor.a);
#ifdef SURFACE
    fragColor = vec4(top.rgb, top.a * OutlineCoverage());
#else
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 c = Shade(vColor.rgb, normalize(vNormal), v);
    float foam = 1.0 - smoothstep(uLiquid.w * 0.6, uLiquid.w, below);
    c = mix(c, mix(vColor.rgb, vec3(1.0), 0.55), foam * 0.85);
    float a = vColor.a + (1.0 - vColor.a) * top.a;
    vec4 wall = vec4((vColor.a * c + (1.0 - vColor.a) * top.a * top.rgb) / a, a);
    fragColor = vec4(wall.rgb, wall.a * OutlineCoverage());
#endif
#else
    if (below < 0.0) discard;
#ifdef SURFACE
    // The surface faces the sky: the liquid's own colour, lightened.
    fragColor = vec4(mix(vColor.rgb, vec3(1.0), 0.28), vColor.a);
#else
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 c = Shade(vColor.rgb, normalize(vNormal), v);
    float foam = 1.0 - smoothstep(uLiquid.w * 0.6, uLiquid.w, below);
    c = mix(c, mix(vColor.rgb, vec3(1.0), 0.55), foam * 0.85);
    fragColor = vec4(c, vColor.a);
#endif
#endif
}
)";

// Spheres as ray-cast impostors: one quad per instance, turned to face the camera and sized to cover the
// sphere's silhouette exactly; the fragment shader intersects the view ray with the sphere and writes the
// hit's depth, so balls have perfect outlines for two triangles each.
const char* const GlShaderSources::kSphereVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform vec3 uCameraPos;
out vec3 vWorldPos;
flat out vec4 vSphere;
flat out vec4 vColor;
void main() {
    vec3 centre = aModel3.xyz;
    float radius = 0.5 * length(aModel0.xyz);
    vec3 toCentre = centre - uCameraPos;
    float d = length(toCentre);
    vec3 f = toCentre / d;
    vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);
    vec3 r = normalize(cross(up, f));
    vec3 u = cross(f, r);
    float halfSize = radius / sqrt(max(1.0 - (radius * radius) / (d * d), 1e-4)) * 1.02;
    vWorldPos = centre + (r * aPos.x + u * aPos.y) * 2.0 * halfSize;
    vSphere = vec4(centre, radius);
    vColor = aColor;
    gl_Position = uViewProj * vec4(vWorldPos, 1.0);
}
)";

const char* const GlShaderSources::kSphereFragment = R"(
in vec3 vWorldPos;
flat in vec4 vSphere;
flat in vec4 vColor;
uniform mat4 uViewProj;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 dir = normalize(vWorldPos - uCameraPos);
    vec3 oc = uCameraPos - vSphere.xyz;
    float b = dot(dir, oc);
    float disc = b * b - (dot(oc, oc) - vSphere.w * vSphere.w);
    if (disc < 0.0) discard;
    float t = -b - sqrt(disc);
    vec3 hit = uCameraPos + dir * t;
    vec3 n = (hit - vSphere.xyz) / vSphere.w;
    vec4 clip = uViewProj * vec4(hit, 1.0);
    gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
    fragColor = vec4(Shade(vColor.rgb, n, -dir), vColor.a);
}
)";

// Particles: instanced quads turned to face the camera; the instance matrix gives centre, size (x and y
// scale) and spin (rotation about z).
const char* const GlShaderSources::kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform vec4 uUvRect;
uniform float uPixelScale;  // pixels per world unit at clip w = 1
out vec2 vUv;
out vec2 vLocal;
flat out vec4 vColor;
void main() {
    vec3 centre = aModel3.xyz;
    vec2 size = vec2(length(aModel0.xyz), length(aModel1.xyz));
    // A particle under three pixels is drawn three pixels wide with its alpha spread over the larger area, so
    // a speck keeps its weight on screen without flickering between the pixel centres it covers.
    float pixels = min(size.x, size.y) * uPixelScale / max((uViewProj * vec4(centre, 1.0)).w, 1e-6);
    float grow = max(1.0, 3.0 / max(pixels, 1e-3));
    size *= grow;
    float spin = atan(aModel0.y, aModel0.x);
    vec3 right = vec3(uView[0][0], uView[1][0], uView[2][0]);
    vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);
    vec2 q = aPos.xy * size;
    float c = cos(spin), s = sin(spin);
    vec2 r = vec2(c * q.x - s * q.y, s * q.x + c * q.y);
    vUv = uUvRect.xy + vec2(aUv.x, 1.0 - aUv.y) * uUvRect.zw;
    vLocal = aPos.xy * 2.0;
    vColor = vec4(aColor.rgb, aColor.a / (grow * grow));
    gl_Position = uViewProj * vec4(centre + right * r.x + up * r.y, 1.0);
}
)";

const char* const GlShaderSources::kParticleFragment = R"(
in vec2 vUv;
in vec2 vLocal;
flat in vec4 vColor;
uniform sampler2D uTex;
layout(location = 0) out vec4 fragColor;
// TEXTURE: the quad shows uTex; without, a soft round dot.
void main() {
    vec4 c = vColor;
#ifdef TEXTURE
    c *= texture(uTex, vUv);
#else
    c.a *= 1.0 - smoothstep(0.7, 1.0, length(vLocal));
#endif
    if (c.a < 0.004) discard;
    fragColor = c;
}
)";

const char* const GlShaderSources::kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// uv.y runs -1..1 across the ribbon; the edges fade over one pixel.
const char* const GlShaderSources::kLineFragment = R"(
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float edge = 1.0 - abs(vUv.y);
    float aa = clamp(edge / max(fwidth(vUv.y), 1e-4), 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * aa);
}
)";

const char* const GlShaderSources::kUiVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
layout(location = 4) in vec4 aOutline;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
out vec4 vOutline;
void main() {
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vOutline = aOutline;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// Sprites sample the RGBA atlas; text samples the font's distance atlas (params.x = 1), with an outline
// that moves the edge outwards by params.y. SPRITES, TEXT or both say which quads a draw holds.
const char* const GlShaderSources::kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
in vec4 vOutline;
uniform sampler2D uSprites;
uniform sampler2D uFont;
layout(location = 0) out vec4 fragColor;
void main() {
#ifdef SPRITES
#ifdef TEXT
    if (vParams.x < 0.5)
#endif
    {
        fragColor = vColor * texture(uSprites, vUv);
        return;
    }
#endif
#ifdef TEXT
    const float edge = 128.0 / 255.0;
    float d = texture(uFont, vUv).r;
    float w = max(fwidth(d) * 0.7, 1.0 / 255.0);
    float fill = smoothstep(edge - w, edge + w, d);
    float shift = vParams.y;
    vec4 c = vColor;
    if (shift > 0.0) {
        float outer = smoothstep(edge - shift - w, edge - shift + w, d);
        c = mix(vOutline, vColor, fill);
        c.a = outer * mix(vOutline.a, vColor.a, fill);
    } else {
        c.a *= fill;
    }
    fragColor = c;
#endif
}
)";

const char* const GlShaderSources::kUiLayerFragment = R"(
uniform sampler2D uTex;
uniform ivec2 uOrigin;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texelFetch(uTex, ivec2(gl_FragCoord.xy) - uOrigin, 0);
}
)";

// The background is a grid of cells covering the screen, generated from the vertex id (no buffers): the
// vertical gradient and the soft light spot in the upper middle are worked out per vertex, so each pixel only
// interpolates a colour and adds a little dither against banding.
const char* const GlShaderSources::kBackgroundVertex = R"(
uniform vec4 uTop;
uniform vec4 uBottom;
out vec3 vColor;
const int kCols = 12;
const int kRows = 24;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
    int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
    int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
    vec2 uv = vec2(float(cell - (cell / kCols) * kCols + cx) / float(kCols), float(cell / kCols + cy) / float(kRows));
    vec3 c = mix(uBottom.rgb, uTop.rgb, smoothstep(0.0, 1.0, uv.y));
    vec2 d = (uv - vec2(0.5, 0.625)) * vec2(1.0, 1.6);
    c += vec3(0.07) * (1.0 - smoothstep(0.0, 0.75, length(d)));
    vColor = c;
    gl_Position = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
}
)";

const char* const GlShaderSources::kBackgroundFragment = R"(
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    fragColor = vec4(vColor + (n - 0.5) / 255.0, 1.0);
}
)";

}  // namespace rc
