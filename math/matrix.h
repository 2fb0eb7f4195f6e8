// Vector and matrix helpers for the camera and the transforms: row vectors
// times matrix (p' = p * M), translation in the fourth row. Every operation
// with an output takes it first; the output may be one of the inputs.
#pragma once

#include "platform/gfx/matrix_types.h"

using D3DVECTOR = gfx::Vec3;
using D3DMATRIX = gfx::Mat4;

// out = a * b.
void Matrix_Mult(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b);
// The look-at matrix; 0 (m unchanged) when eye and target coincide or no up
// direction can be found.
int View_Matrix(D3DMATRIX& m, const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up);
// The perspective matrix; aspect is height / width and scales x. 0 (m
// unchanged) when the planes are closer than 0.01 or the field of view is
// (nearly) zero.
int Projection_Matrix(D3DMATRIX& m, float fov, float aspect, float near_plane, float far_plane);
float Rad_To_Deg(double x);
void Rotation_X(D3DMATRIX& m, float angle);
void Rotation_Y(D3DMATRIX& m, float angle);
void Rotation_Z(D3DMATRIX& m, float angle);
// Normalises the caller's axis in place.
void Rotation_Axis(D3DMATRIX& m, D3DVECTOR& axis, float angle);
// out = p * m with the divide by w; 0 (out unchanged) when |w| < 0.00001.
int Transform_Point(D3DVECTOR& out, const D3DVECTOR& p, const D3DMATRIX& m);
float Cos_f(float angle);
float Sin_f(float angle);
void Identity_Matrix(D3DMATRIX& m);

float Vec_Dot(const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR& Vec_Cross(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b);
float Vec_Length(const D3DVECTOR& v);
D3DVECTOR& Vec_Sub(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR& Vec_Div(D3DVECTOR& out, const D3DVECTOR& v, const float& s);
D3DVECTOR& Vec_Scale(D3DVECTOR& out, const D3DVECTOR& v, const float& s);
// Normalises v in place and copies it into out. A zero vector stays zero.
D3DVECTOR& Vec_Normalize(D3DVECTOR& out, D3DVECTOR& v);
